// The loading screen: one loading step a frame, the drop of the gradient
// picture, one turn of the logo, the hand-over to the title.
#include "game/screen_intro.h"

#include "foundation/yrect.h"
#include "framework/yarvframe.h"
#include "game/graphics.h"
#include "game/maindata.h"
#include "game/report.h"
#include "game/sound.h"
#include "graphics/ysurf_2d.h"

namespace {

constexpr uint8_t kStepSfx = 16;
constexpr uint8_t kStepBgm = 17;
constexpr uint8_t kStepPictureIn = 2;  // "logo.bmp" is in the backdrop from here
constexpr uint8_t kStepHold = 3;
// The program's exit status when a loading step failed.
constexpr uint32_t kExitDataFailed = 1;
constexpr uint32_t kSfxLogo = 24;
constexpr int32_t kLogoY = -20;
constexpr int32_t kBannerY = 200;
constexpr uint32_t kCaptionFlags = 0x200 | 32 | 1;  // centred, subtractive, keyed
const tagRECT kBar = {16, 216, 304, 228};

}  // namespace

ClassIntro::ClassIntro() : data(nullptr), clock(0), hold(0), step(0), phase(PHASE_LOADING) {}

uint32_t ClassIntro::Manage(Y2DSurface* screen, uint32_t* module, uint32_t* message, int32_t* keys,
                            uint32_t elapsed) {
  if (message == nullptr) return 0;
  if (*message == MSG_ATTACH) {
    data = MainDataFromAttach(keys);
    return 0;
  }
  if (data == nullptr || module == nullptr) return 0;
  if (*message == MSG_ENTER) {
    step = 0;
    phase = PHASE_LOADING;
    *message = MSG_FRAME;
    return 0;
  }
  if (*message != MSG_FRAME) return 0;
  ClassGraphics* g = data->graphics;

  switch (phase) {
    case PHASE_LOADING:
      Loading(screen, module, elapsed);
      break;
    case PHASE_DROPPING:
      g->DrawBackDrop(screen);
      if (g->Transition(screen, elapsed) != 0) {
        Y2DSurface* back = nullptr;
        g->GetBackSurface(back);
        FillGradient(back);
        data->skipFrameTime = 1;
        phase = PHASE_TURNING;
        data->sound->PlaySfx(kSfxLogo);
      }
      break;
    default: {  // turning
      clock += elapsed;
      if (clock >= kTurnMs) {
        clock = kTurnMs;
        *module = SCREEN_TITLE;
        *message = MSG_ENTER;
        data->skipFrameTime = 1;
      }
      g->DrawBackSurface(screen);
      RenderYarvLogo(screen);
      break;
    }
  }
  return 0;
}

// One step a frame: the steps are what the bar shows, and a frame of 0 ms
// (the frame after slow work) must still make progress.
void ClassIntro::Loading(Y2DSurface* screen, uint32_t* module, uint32_t elapsed) {
  ClassGraphics* g = data->graphics;
  clock += elapsed;
  if (step < kSteps) {
    if (step == 0) {
      clock = 0;
      hold = 0;
    }
    if (g->ScriptLoad(step) == 0) {
      // The game cannot go on without its pictures: it ends, and says so
      // (the lines before this one name the pack and the entry) with a
      // failing exit status.
      GameReport("loading step %u failed; the game ends", static_cast<unsigned>(step));
      if (data->coreData != nullptr && data->coreData->yarvData != nullptr)
        data->coreData->yarvData->result = kExitDataFailed;
      *module = SCREEN_QUIT;
      return;
    }
    if (step == kStepSfx) data->sound->LoadSfxFiles();
    if (step == kStepBgm) data->sound->LoadBgmFiles();
    if (step == kStepHold) {
      hold += elapsed;
      if (hold >= kHoldMs) ++step;
    } else {
      ++step;
    }
  }
  if (step == kSteps && clock >= kLoadingMs) {
    clock = 0;
    g->CaptureBackDrop(screen);
    Y2DSurface* back = nullptr;
    g->GetBackSurface(back);
    FillGradient(back);
    RenderYarvLogo(back);
    g->Transition(screen, ClassGraphics::kTransitionStart);
    phase = PHASE_DROPPING;
    data->skipFrameTime = 1;
  }
  RenderAll(screen);
}

void ClassIntro::FillGradient(Y2DSurface* surface) {
  if (surface != nullptr) surface->GradientRect(nullptr, 0xA47354, 0x8E5434, 0xEEDEC6, 0xEEDEC6, 256);
}

void ClassIntro::RenderAll(Y2DSurface* screen) {
  ClassGraphics* g = data->graphics;
  if (step < kStepPictureIn) {
    g->Clear(screen, 0);
    return;
  }
  g->DrawBackDrop(screen);
  if (step < kStepHold) return;
  g->DrawBar(screen, kBar.left, kBar.top, kBar.left + (288 * step) / kSteps, kBar.bottom, 0);
  g->DrawRectangle(screen, kBar.left, kBar.top, kBar.right, kBar.bottom, 0);
  g->DrawFontFx(screen, 2, 160, kBar.top - (4 * g->GetFontHeight(2)) / 3, "Loading Vostrel", kCaptionFlags, 0);
  if (hold < kHoldMs) g->ScreenAlpha(screen, 0, 255 - (hold * 255) / kHoldMs);
}

void ClassIntro::RenderYarvLogo(Y2DSurface* screen) {
  ClassGraphics* g = data->graphics;
  if (clock < kTurnMs) g->DrawLogo(screen, clock & 4095, kLogoY);
  g->DrawYarvBanner(screen, kBannerY);
}

int32_t ClassIntro::GetScreenLayout(int32_t* x, int32_t* y) {
  if (x != nullptr) *x = kLogoY;
  if (y != nullptr) *y = kBannerY;
  return data != nullptr ? data->graphics->GetYarvBannerHeight() : 0;
}
