// The island map: its node tables, the views, walking, reveals, the ending
// and the drawing. States (ClassMenu.mapState): 0 idle, 1 revealing, 2 the
// opening drop, 4 the drop between the overview and a location, 5 the
// ending, 6 the ending fading out.
#include "game/screen_map.h"

#include <cstring>

#include "foundation/records/yarvrecords.h"
#include "foundation/ymod_math.h"
#include "framework/ymod_input.h"
#include "game/gamecfg.h"
#include "game/graphics.h"
#include "game/player.h"
#include "game/sound.h"
#include "graphics/ysurf_2d.h"

namespace {

// Location nodes: x, y, steps, level (none), directions.
constexpr MAPNODE kLocationNodes[ClassMenu::kLocations] = {
    {285, 349, 8, 0, 5}, {146, 304, 8, 0, 169}, {227, 256, 5, 0, 97}, {210, 192, 4, 0, 165}, {198, 131, 4, 0, 160},
};

// Level nodes, location-major; level = index + 1.
constexpr MAPNODE kLevelNodes[ClassMenu::kLocations * ClassMenu::kNodesPerLocation] = {
    {306, 205, 3, 1, 4},    {256, 210, 3, 2, 132},  {221, 232, 3, 3, 132},  {172, 226, 3, 4, 132},
    {135, 253, 3, 5, 132},  {85, 243, 3, 6, 134},   {52, 298, 4, 7, 146},   {52, 360, 4, 8, 26},
    {114, 375, 4, 9, 90},   {135, 435, 4, 10, 80},  {72, 438, 3, 11, 1},    {100, 363, 4, 12, 37},
    {33, 295, 4, 13, 40},   {126, 295, 4, 14, 73},  {160, 214, 4, 15, 74},  {196, 295, 4, 16, 82},
    {196, 384, 4, 17, 24},  {316, 414, 5, 18, 65},  {316, 324, 4, 19, 37},  {246, 252, 4, 20, 160},
    {28, 319, 3, 21, 2},    {33, 405, 4, 22, 26},   {85, 438, 3, 23, 73},   {138, 405, 3, 24, 97},
    {142, 342, 3, 25, 41},  {201, 303, 3, 26, 105}, {261, 264, 3, 27, 105}, {325, 243, 3, 28, 66},
    {325, 307, 3, 29, 18},  {325, 372, 3, 30, 16},  {39, 432, 3, 31, 9},    {102, 415, 3, 32, 104},
    {162, 415, 3, 33, 72},  {225, 432, 3, 34, 65},  {210, 373, 3, 35, 36},  {117, 366, 4, 36, 129},
    {150, 322, 3, 37, 97},  {150, 274, 3, 38, 40},  {205, 283, 3, 39, 82},  {217, 330, 3, 40, 80},
    {291, 424, 3, 41, 9},   {325, 361, 3, 42, 33},  {297, 297, 3, 43, 165}, {219, 279, 3, 44, 165},
    {138, 258, 3, 45, 161}, {141, 187, 3, 46, 41},  {168, 130, 3, 47, 105}, {214, 90, 3, 48, 74},
    {292, 150, 4, 49, 90},  {327, 229, 4, 50, 80},
};

// One background per location by index; the last entry, at kOverview, is the overview's picture,
// which SetupView uses for any location of kOverview or above.
const char* const kBackgrounds[ClassMenu::kLocations + 1] = {
    "island_sub1.bmp", "island_sub2.bmp", "island_sub3.bmp", "island_sub4.bmp", "island_sub5.bmp", "island_main.bmp",
};

// Input actions of the framework's mappings: joystick directions, confirm,
// the two shoulder keys; the game's Pause.
enum : uint8_t {
  // The four directions must stay in this order: HandlePlayer tests bit i of a node's direction
  // byte for the i-th of them to walk forward, and bit 4 + i to walk back.
  ACT_UP = 192,
  ACT_DOWN = 193,
  ACT_LEFT = 194,
  ACT_RIGHT = 195,
  ACT_CONFIRM = 196,
  ACT_ENTER = 198,
  ACT_BACK = 199,
  ACT_PAUSE = 7,
};

// TYPE_SHOW entities are created with one of the SHOW_ values as their fourth OnCreate argument,
// which the ending's clean-up then matches against param; TYPE_SPARKLE slots are the ones
// RenderNodes adds around a newly revealed node.
enum : uint16_t { TYPE_SHOW = 2, TYPE_HERO = 100, TYPE_BEAM = 226, TYPE_SPARKLE = 255 };
enum : int32_t { SHOW_VOLCANO = -1, SHOW_LIGHTS = -2, SHOW_SPARKS = -3, SHOW_FIREWORKS = -4 };
constexpr uint32_t kSfxReveal = 5;
constexpr uint32_t kBgmMap = 2;
constexpr uint8_t kExitNode = 7;     // the last node of a location's main path
constexpr uint8_t kExtraNode = 8;    // opened by the ending
constexpr uint8_t kBonusNode = 9;    // opened when nodes 0-8 are gold
constexpr int32_t kHeroLift = 16;    // the hero stands this far above its node
constexpr int32_t kNodeHalf = 6;     // a node's marker and tap area: 12 x 12
constexpr int32_t kStatusY = 226;
constexpr int32_t kTapBarTop = 224;  // taps below this hit the status bar
constexpr uint32_t kEndingInputMs = 2000;
constexpr uint32_t kWhite = 0xFFFFFF, kYellow = 0x00FFFF;
// After a long stall a reveal advances at most eight steps (1024 / 128 ms) in one frame.
constexpr uint32_t kMaxMs = 1024;  // the longest frame a reveal counts

int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

}  // namespace


// The node tables and end text are copied into per-instance arrays, which the rest of the class
// reads; data stays null until the attach word, and Manage ignores every other word before then.
ClassMenu::ClassMenu()
    : data(nullptr),
      slots(),
      locationNodes(),
      levelNodes(),
      endMessage(),
      mapClock(0),
      revealClock(0),
      endClock(0),
      mapState(STATE_IDLE),
      currentNode(0),
      targetNode(0),
      revealIndex(0),
      location(kOverview),
      lastNode(0),
      lastLocation(0),
      viewX(0),
      viewY(0) {
  std::memcpy(locationNodes, kLocationNodes, sizeof locationNodes);
  std::memcpy(levelNodes, kLevelNodes, sizeof levelNodes);
  std::memcpy(endMessage, kEndText, sizeof endMessage);
}

const MAPNODE* ClassMenu::Nodes(uint8_t view) const {
  // Level nodes are stored location-major, so location 2's ten nodes start at index 20; any view
  // of kOverview or above gets the five location nodes.
  return view >= kOverview ? locationNodes : levelNodes + view * kNodesPerLocation;
}

uint8_t ClassMenu::NodeCount(uint8_t view) const {
  return view >= kOverview ? kLocations : kNodesPerLocation;
}

// A reference into the configuration block, so callers can read and write the byte: location 3,
// node 4 is CFG_LEVEL_PROGRESS + 34. Neither view nor k is checked against its range.
uint8_t& ClassMenu::Progress(uint8_t view, uint8_t k) {
  if (view >= kOverview) return data->config[CFG_LOCATION_PROGRESS + k];
  return data->config[CFG_LEVEL_PROGRESS + view * kNodesPerLocation + k];
}

// Null when the core data or its input is absent; TakePress, Tap and HandlePlayer check for that.
ClassYInput* ClassMenu::Input() const { return data->coreData != nullptr ? data->coreData->input : nullptr; }

// --- The module entry -------------------------------------------------------------

uint32_t ClassMenu::Manage(Y2DSurface* screen, uint32_t* module, uint32_t* message, int32_t* keys,
                           uint32_t elapsed) {
  // The attach word must come first: it stores the shared data pointer, and every other word
  // returns at once until then.
  if (message == nullptr) return 0;
  const uint32_t msg = *message;
  if (msg == MSG_ATTACH) {
    data = MainDataFromAttach(keys);
    return 0;
  }
  if (data == nullptr || module == nullptr) return 0;
  // With no key array from the driver, a zeroed local array is used for this call so the handlers
  // can read and clear GK_WHEEL without a null check.
  int32_t noKeys[GK_COUNT] = {};
  if (keys == nullptr) keys = noKeys;

  if (msg == MSG_ENTER) {
    NewGame(screen, keys);
    *message = MSG_FRAME;
  } else if (msg == MSG_FROMSCREEN + SCREEN_LEVEL || msg >= MSG_LEVEL) {
    BackFromLevel(screen, keys, msg - MSG_LEVEL, msg >= MSG_LEVEL);
    *message = MSG_FRAME;
  } else if (msg == MSG_FRAME) {
    Frame(screen, module, message, keys, elapsed);
  }
  return 0;
}

void ClassMenu::LinkSlots() {
  // Each slot gets the shared data, the whole slot array and its own index, before ClearSlots
  // empties them on each entry to the map.
  for (uint32_t i = 0; i < kEntitySlots; ++i) slots[i].LinkData(data, slots, static_cast<uint16_t>(i));
}

void ClassMenu::ClearSlots() {
  for (ClassEntity& e : slots) e.OnCreate(0, 0, 0, 0, 0, 0, 0, 0);
}

void ClassMenu::NewGame(Y2DSurface* screen, int32_t* keys) {
  LinkSlots();
  ClearSlots();
  location = kOverview;
  currentNode = 0;
  revealIndex = 0;
  mapClock = 0;
  keys[GK_WHEEL] = 0;
  viewX = viewY = 0;
  data->player->InitReset(data);
  // The hero starts on the first location of the overview; lastLocation becomes kOverview, which
  // matches no location, so the first entry into any location starts at node 0.
  mapState = STATE_OPENING;
  SetupView(screen, keys);
  lastNode = currentNode;
  lastLocation = location;
  data->sound->PlayBgm(kBgmMap);
}

// Marks the level's result and picks at most one event for the opening drop: revealIndex is the
// node to reveal (0 for none) or kNoNode for the ending, and Frame reads it when the transition
// ends.
void ClassMenu::BackFromLevel(Y2DSurface* screen, int32_t* keys, uint32_t result, bool withResult) {
  LinkSlots();
  ClearSlots();
  revealIndex = 0;
  mapClock = 0;
  data->player->score = 0;
  viewX = viewY = 0;
  keys[GK_WHEEL] = 0;
  // A level is only ever entered from inside a location; a word that comes
  // back to the overview carries nothing to mark.
  if (withResult && location < kOverview && currentNode < kNodesPerLocation) {
    // Bit 0 turns the level gold, and when that makes all ten of the location's nodes gold, the
    // location's overview node turns gold too.
    if ((result & 1) != 0) {
      Progress(location, currentNode) = NODE_GOLD;
      bool allGold = true;
      for (uint8_t k = 0; k < kNodesPerLocation; ++k) allGold = allGold && Progress(location, k) == NODE_GOLD;
      if (allGold) Progress(kOverview, location) = NODE_GOLD;
    }
    bool toOverview = false;
    if ((result & 2) != 0) {
      // The ending is due only while the last location's extra node is still closed, so clearing
      // its exit level again after the ending plays nothing.
      if (location == kLocations - 1) {
        if (Progress(location, kExtraNode) == NODE_CLOSED) revealIndex = kNoNode;  // the ending is due
      } else if (Progress(kOverview, static_cast<uint8_t>(location + 1)) == NODE_CLOSED) {
        currentNode = location;
        revealIndex = static_cast<uint8_t>(location + 1);
        location = kOverview;
        toOverview = true;
      }
    }
    if (!toOverview) {
      // Inside the location the node after the one just played is revealed if closed; from the
      // exit node 7 this step never reaches node 8.
      if (currentNode < kExitNode && Progress(location, static_cast<uint8_t>(currentNode + 1)) == NODE_CLOSED)
        revealIndex = static_cast<uint8_t>(currentNode + 1);
      // With nothing else to reveal and the bonus node closed, node 9 is revealed once nodes 0 to
      // 8, the extra node included, are all gold.
      if (revealIndex == 0 && Progress(location, kBonusNode) == NODE_CLOSED) {
        bool mainGold = true;
        for (uint8_t k = 0; k < kBonusNode; ++k) mainGold = mainGold && Progress(location, k) == NODE_GOLD;
        if (mainGold) revealIndex = kBonusNode;
      }
    }
  }
  // Every return goes through the opening drop, which then starts the reveal or the ending chosen
  // above.
  mapState = STATE_OPENING;
  SetupView(screen, keys);
  // The remembered place becomes location 0, node 0; Frame records it again on the first frame
  // spent inside a location.
  lastNode = lastLocation = 0;
  data->sound->PlayBgm(kBgmMap);
}

// Rebuilds the slots for the current view, starts a transition from the picture on screen and
// renders the new view's first frame into the back surface; callers set location, currentNode and
// mapState before calling.
void ClassMenu::SetupView(Y2DSurface* screen, int32_t* keys) {
  ClearSlots();
  // An out-of-range current node falls back to node 0 for placing the hero.
  const MAPNODE& here = Nodes(location)[currentNode < NodeCount(location) ? currentNode : 0];
  // The hero always takes slot 0, which walking, input and the status bar read, and stands
  // kHeroLift pixels above its node.
  slots[0].OnCreate(here.x, here.y - kHeroLift, TYPE_HERO, 0, 1, 1, 0, 0);
  if (location == kOverview) {
    slots[1].OnCreate(198, 108, TYPE_SHOW, SHOW_VOLCANO, 1, 1, 0, 0);
    slots[2].OnCreate(360 + data->entityInfo[TYPE_BEAM].width / 2, 224, TYPE_SHOW, SHOW_LIGHTS, 1, 1, 0, 0);
  } else if (location == kLocations - 1) {
    slots[1].OnCreate(222, 78, TYPE_SHOW, SHOW_SPARKS, 1, 1, 0, 0);
  }
  ClassGraphics* g = data->graphics;
  g->Transition(screen, ClassGraphics::kTransitionStart);
  if (screen != nullptr) g->CaptureBackDrop(screen);
  g->LoadBackGround(kBackgrounds[location < kOverview ? location : kOverview]);
  // The target is reset so the hero stays put, and HandlePlayer runs with 0 ms to place the view
  // on the hero before the first render.
  targetNode = currentNode;
  HandlePlayer(keys, 0);
  Y2DSurface* back = nullptr;
  g->GetBackSurface(back);
  RenderAll(back);
  data->skipFrameTime = 1;
}

// --- Frames -----------------------------------------------------------------------------

void ClassMenu::Frame(Y2DSurface* screen, uint32_t* module, uint32_t* message, int32_t* keys, uint32_t elapsed) {
  ClassGraphics* g = data->graphics;
  // Transitions (2 and 4) lead to idle, a reveal or the ending; the ending leads to its fade, and
  // the fade to a reveal of the extra node.
  switch (mapState) {
    case STATE_OPENING:
    case STATE_SWITCH:
      g->DrawBackDrop(screen);
      if (g->Transition(screen, elapsed) != 0) {
        // A switch between the overview and a location never starts a reveal or the ending,
        // whatever revealIndex held.
        if (mapState == STATE_SWITCH) revealIndex = 0;
        if (screen != nullptr) g->CaptureBackDrop(screen);
        if (revealIndex == 0) {
          mapState = STATE_IDLE;
          targetNode = currentNode;
        } else if (revealIndex < kNoNode) {
          mapState = STATE_REVEAL;
          revealClock = 0;
          // revealIndex then becomes the node before the one to reveal, the form HandleProgress
          // works on: revealIndex 4 sets targetNode 4 and reveals node 4.
          targetNode = revealIndex;
          --revealIndex;
        } else {
          mapState = STATE_ENDING;
          endClock = 0;
          mapClock = 0;
        }
      }
      break;
    case STATE_IDLE:
    case STATE_REVEAL:
      // mapClock runs in both states and drives the pulsing marker colours and the rain.
      mapClock += elapsed;
      if (mapState == STATE_IDLE)
        HandlePlayer(keys, elapsed);
      else
        HandleProgress(elapsed);
      // Only frames inside a location update the remembered place, so EnterNode can put the hero
      // back there after a visit to the overview.
      if (location < kOverview) {
        lastLocation = location;
        lastNode = currentNode;
      }
      ProcessEntities(keys, elapsed);
      RenderAll(screen);
      // Input is read after drawing, and only while slot 0's param is 0 (MoveTo sets it to 1 for a
      // walk) and the map is idle.
      if (slots[0].param == 0 && mapState == STATE_IDLE) ReadInput(screen, module, message, keys);
      break;
    case STATE_ENDING: {
      // mapClock is 0 only on the ending's first frame, so one firework entity is added, in the
      // first free slot from 1 up; with no free slot there is none.
      if (mapClock == 0) {
        for (uint32_t i = 1; i < kEntitySlots; ++i)
          if (slots[i].type == 0) {
            slots[i].OnCreate(0, 0, TYPE_SHOW, SHOW_FIREWORKS, 1, 1, 0, 0);
            break;
          }
        mapClock = 1;
      }
      mapClock += elapsed;
      endClock += elapsed;
      ProcessEntities(keys, elapsed);
      RenderAll(screen);
      int32_t x, y;
      // Each press is taken, so that none is left in the queue for the next
      // frame.
      const bool confirmed = TakePress(ACT_CONFIRM);
      const bool entered = TakePress(ACT_ENTER);
      const bool backed = TakePress(ACT_BACK);
      const bool pressed = confirmed || entered || backed;
      // For the first two seconds presses and taps are ignored, though queued presses are still
      // drained every frame.
      if (mapClock >= kEndingInputMs && (pressed || Tap(keys, x, y))) {
        mapState = STATE_ENDING_FADE;
        // The fade counts mapClock down from 256; RenderAll draws the message with its fade effect
        // while mapClock is under 256.
        mapClock = 256;
      }
      break;
    }
    case STATE_ENDING_FADE:
      endClock += elapsed;
      ProcessEntities(keys, elapsed);
      RenderAll(screen);
      // With 16 ms frames the fade lasts 16 frames: mapClock falls from 256 to 16 in fifteen, and
      // the sixteenth ends it.
      if (mapClock > elapsed) {
        mapClock -= elapsed;
      } else {
        for (ClassEntity& e : slots)
          if (e.type == TYPE_SHOW && e.param == SHOW_FIREWORKS) e.Destroy();
        // The extra level of every other location opens at once; a byte
        // already above it (gold) stays.
        for (uint8_t l = 0; l < kLocations - 1; ++l)
          if (Progress(l, kExtraNode) < NODE_OPEN) Progress(l, kExtraNode) = NODE_OPEN;
        mapState = STATE_REVEAL;
        // The last location's extra node is then revealed like any other: revealIndex 7 reveals
        // node 8, and the hero is sent toward it.
        revealIndex = kExitNode;
        revealClock = 0;
        targetNode = kExtraNode;
      }
      break;
    default:
      break;
  }
  // The wheel is cleared every frame, so each turn is acted on once.
  keys[GK_WHEEL] = 0;
}

bool ClassMenu::TakePress(uint8_t action) {
  ClassYInput* input = Input();
  if (input == nullptr) return false;
  bool pressed = false;
  // At most YINPUT_QUEUE events of the action are drained; a zero type means the queue is empty.
  // Every drained event is used up, press or not.
  for (uint32_t n = 0; n < YINPUT_QUEUE; ++n) {
    const uint32_t type = input->GetKeyEvent(action);
    if (type == 0) break;
    if (type == YINPUT_DOWN) pressed = true;
  }
  return pressed;
}

// The stylus pressed this frame (the driver's key-state entry, whatever its
// button), or a press of buttons 1 to 3 in the input queue.
bool ClassMenu::Tap(const int32_t* keys, int32_t& x, int32_t& y) const {
  // The driver's stylus entry wins; otherwise the coordinates start at -1, -1 and are left to
  // GetClickPressCount.
  if (keys[GK_STYLUS] == 1) {
    x = keys[GK_STYLUSX];
    y = keys[GK_STYLUSY];
    return true;
  }
  ClassYInput* input = Input();
  x = y = -1;
  return input != nullptr && input->GetClickPressCount(x, y, 0, false) != 0;
}

void ClassMenu::ReadInput(Y2DSurface* screen, uint32_t* module, uint32_t* message, int32_t* keys) {
  int32_t x, y;
  const bool tap = Tap(keys, x, y);
  // A tap in rows 224 to 239 hits the status bar: its left 64 pixels enter the node like confirm,
  // and from x 256 it acts as back.
  const bool inBar = tap && y >= kTapBarTop && y < 240;
  // Both presses are taken, so that neither is left for the next frame.
  const bool entered = TakePress(ACT_ENTER);
  const bool confirmed = TakePress(ACT_CONFIRM);
  const bool confirm = entered || confirmed;
  // Tapping the node the hero stands on enters it; a tap on another node only sets it as the walk
  // target in HandlePlayer.
  if (confirm || (tap && FindPoint(x, y) == currentNode) || (inBar && x < 64)) {
    EnterNode(screen, module, message, keys);
    return;
  }
  if (TakePress(ACT_BACK) || (inBar && x >= 256)) {
    // From the overview, back leaves for the title with MSG_LEVEL, which the title handles as the
    // end of a game; inside a location it switches to the overview with the hero on that
    // location's node.
    if (location == kOverview) {
      *module = SCREEN_TITLE;
      *message = MSG_LEVEL;
      data->skipFrameTime = 1;
    } else {
      mapState = STATE_SWITCH;
      currentNode = location;
      location = kOverview;
      mapClock = 0;
      SetupView(screen, keys);
    }
    return;
  }
  // The pause word carries this module's number, which the title's pause menu keeps so that Resume
  // comes back here.
  if (TakePress(ACT_PAUSE)) {
    *message = MSG_FROMSCREEN + SCREEN_MAP;
    *module = SCREEN_TITLE;
  }
}

void ClassMenu::EnterNode(Y2DSurface* screen, uint32_t* module, uint32_t* message, int32_t* keys) {
  // Inside a location the level screen gets MSG_LEVEL plus the node's level, 1 to 50.
  if (location < kOverview) {
    *module = SCREEN_LEVEL;
    *message = MSG_LEVEL + Nodes(location)[currentNode].level;
    data->skipFrameTime = 1;
    return;
  }
  const uint8_t chosen = currentNode;
  mapState = STATE_SWITCH;
  // On the overview the chosen location opens at the node last stood on if it is the location last
  // visited, else at node 0.
  currentNode = chosen == lastLocation ? lastNode : 0;
  location = chosen;
  mapClock = 0;
  SetupView(screen, keys);
}

// --- Walking and reveals ------------------------------------------------------------------

void ClassMenu::MoveTo(uint8_t node) {
  // If the hero had no farther target, the target moves with it, so a joystick or wheel step walks
  // exactly one node; a tap target farther away is kept and the walk goes on node by node.
  if (targetNode == currentNode) targetNode = node;
  currentNode = node;
  ClassEntity& hero = slots[0];
  const ENTITYINFO& info = data->entityInfo[TYPE_HERO];
  const MAPNODE& n = Nodes(location)[node];
  hero.param = 1;
  hero.value3 = 1;
  // Positions are in 1/256 pixels; the target is the sprite's top left, chosen so the hero's
  // centre lands kHeroLift pixels above the node.
  hero.targetX = (n.x - info.width / 2) * 256;
  hero.targetY = (n.y - info.height / 2 - kHeroLift) * 256;
}

void ClassMenu::HandlePlayer(int32_t* keys, uint32_t) {
  // Indices are brought in range first, then the hero takes at most one step, then a tap sets the
  // next target, and last the view is placed.
  ClassYInput* input = Input();
  const int32_t wheel = input != nullptr ? input->GetWheelScroll() : 0;
  data->player->protectTimer = 0;
  const uint8_t count = NodeCount(location);
  if (currentNode >= count) currentNode = 0;
  // A target out of range or still closed is dropped, so the hero never walks toward a closed
  // node.
  if (targetNode >= count || Progress(location, targetNode) == NODE_CLOSED) targetNode = currentNode;

  ClassEntity& hero = slots[0];
  // A new step starts only while the hero in slot 0 is idle (param 0).
  if (hero.type == TYPE_HERO && hero.param == 0) {
    const uint8_t dir = Nodes(location)[currentNode].directions;
    bool heldNext = false, heldPrev = false;
    if (input != nullptr) {
      static const uint8_t kActions[4] = {ACT_UP, ACT_DOWN, ACT_LEFT, ACT_RIGHT};
      for (uint32_t i = 0; i < 4; ++i) {
        if (input->KeyHold(kActions[i]) == 0) continue;
        // Bit i of the node's direction byte lets held action i walk forward and bit 4 + i walk
        // back: the first overview node's 5 lets up or left walk to node 1. Forward is tried
        // before back.
        heldNext = heldNext || (dir & (1u << i)) != 0;
        heldPrev = heldPrev || (dir & (16u << i)) != 0;
      }
    }
    // Only table neighbours are reachable, and a neighbour counts as open with any non-zero byte,
    // a partly drawn path included.
    const bool nextOpen = currentNode + 1 < count && Progress(location, static_cast<uint8_t>(currentNode + 1)) != 0;
    const bool prevOpen = currentNode > 0 && Progress(location, static_cast<uint8_t>(currentNode - 1)) != 0;
    if (nextOpen && (targetNode > currentNode || heldNext || wheel >= 1))
      MoveTo(static_cast<uint8_t>(currentNode + 1));
    else if (prevOpen && (targetNode < currentNode || heldPrev || wheel < 0))
      MoveTo(static_cast<uint8_t>(currentNode - 1));
  }

  int32_t x, y;
  if (Tap(keys, x, y)) {
    // A tap in the status bar or on no open node makes the current node the target, which ends a
    // longer walk after the step under way.
    const uint8_t hit = y < kTapBarTop ? FindPoint(x, y) : kNoNode;
    targetNode = hit != kNoNode ? hit : currentNode;
  }

  // The view follows the hero's centre and stays on the 360 x 480 picture.
  const int32_t cx = hero.x / 256 + hero.width / 2, cy = hero.y / 256 + hero.height / 2;
  // The view is 320 by 240 on the 360 by 480 picture: a hero centre at x 300 gives viewX 40, the
  // rightmost view, and one at y 100 gives -20, raised to 0.
  viewX = cx + 160 > 360 ? 40 : cx - 160;
  if (viewX < 0) viewX = 0;
  viewY = cy - 120 > 240 ? 240 : cy - 120;
  if (viewY < 0) viewY = 0;
}

// revealIndex r reveals node r + 1 by adding one to its byte every kRevealStepMs; the byte is also
// the number of path dots RenderNodes draws. After the last step the map waits until revealClock
// passes 255, then goes idle and asks for a save.
void ClassMenu::HandleProgress(uint32_t elapsed) {
  const uint32_t d = elapsed < kMaxMs ? elapsed : kMaxMs;
  if (revealIndex != kNoNode) {
    const uint8_t last = location == kOverview ? kLocations - 2 : kNodesPerLocation - 2;
    // Past the last node there is nothing to reveal, and a successor whose byte is above 128
    // (revealed, open or gold) needs none: the map goes idle and saves at once.
    if (revealIndex > last || Progress(location, static_cast<uint8_t>(revealIndex + 1)) > 128) {
      mapState = STATE_IDLE;
      data->saveRequest = 1;
      return;
    }
  }
  revealClock += d;
  if (revealIndex != kNoNode) {
    uint8_t& byte = Progress(location, static_cast<uint8_t>(revealIndex + 1));
    // With steps 4, the byte reaches 1, 2, 3 and 4 at 128, 256, 384 and 512 ms, and at 4 becomes
    // NODE_REVEALED.
    while (revealClock >= kRevealStepMs) {
      ++byte;
      revealClock -= kRevealStepMs;
    }
    if (byte >= Nodes(location)[revealIndex + 1].steps) {
      byte = NODE_REVEALED;
      revealIndex = kNoNode;
      revealClock = 0;
    }
  }
  // Here kNoNode means the reveal is done; revealIndex returns to 0 so no later transition repeats
  // it.
  if (revealIndex == kNoNode && revealClock > 255) {
    mapState = STATE_IDLE;
    revealIndex = 0;
    data->saveRequest = 1;
  }
}

uint8_t ClassMenu::FindPoint(int32_t x, int32_t y) {
  if (y > kTapBarTop - 1) return kNoNode;
  // Screen points become picture points by adding the view's origin; the first open node in table
  // order whose box, half-open on the right and bottom, holds the point wins: a tap at (266, 205)
  // with viewX 40 hits a node at (306, 205).
  const int32_t px = x + viewX, py = y + viewY;
  const MAPNODE* nodes = Nodes(location);
  for (uint8_t k = 0; k < NodeCount(location); ++k) {
    if (Progress(location, k) == NODE_CLOSED) continue;
    if (px >= nodes[k].x - kNodeHalf && px < nodes[k].x + kNodeHalf && py >= nodes[k].y - kNodeHalf &&
        py < nodes[k].y + kNodeHalf)
      return k;
  }
  return kNoNode;
}

// --- Entities ---------------------------------------------------------------------------------

void ClassMenu::ProcessEntities(int32_t* keys, uint32_t elapsed) {
  for (ClassEntity& e : slots) {
    if (e.type == 0) continue;
    e.aniClock += elapsed;
    e.SetBoundingRect();
    const EntityScript script = e.script;
    if (script == nullptr) continue;
    const uint32_t result = script(&e, keys, elapsed, EMSG_FRAME, 0);
    // A script that asks again gets a second call with a random number from the core's math
    // module.
    if (result == EMSG_RESULT_AGAIN) {
      const uint32_t r = data->coreData->math->Rand();
      script(&e, keys, elapsed, EMSG_AGAIN, r);
    } else if (result == EMSG_RESULT_ALL) {
      for (const ClassEntity& other : slots)
        if (other.type != 0) script(&e, keys, elapsed, EMSG_ALL, e.type);
    }
  }
  // The moves of this frame are taken over, as in the level.
  for (ClassEntity& e : slots) {
    e.x = e.newX;
    e.y = e.newY;
  }
  // Boundaries are checked against the view's origin in 1/256 pixels, after every slot's move of
  // this frame is taken over.
  for (ClassEntity& e : slots) e.CheckBoundaries(viewX * 256, viewY * 256);
}

// --- Drawing -------------------------------------------------------------------------------------

void ClassMenu::RenderAll(Y2DSurface* screen) {
  // Nodes are drawn before the entities, so sparkles added by a reveal show in the same frame; the
  // status bar is drawn last, over everything else.
  ClassGraphics* g = data->graphics;
  g->DrawBackGround(screen, viewX, viewY);
  RenderNodes(screen);

  // The end picture goes between the entities' third and last layers.
  const int32_t vx = viewX * 256, vy = viewY * 256;
  for (uint32_t layer = 0; layer + 1 < kEntityRenderLayers; ++layer) Entity_RenderLayer(slots, layer, screen, vx, vy);
  const bool ending = mapState == STATE_ENDING || mapState == STATE_ENDING_FADE;
  if (ending) g->DrawEndPicture(screen, mapClock);
  Entity_RenderLayer(slots, kEntityRenderLayers - 1, screen, vx, vy);

  if (ending) {
    // The message scrolls left from x 320 by one pixel every 24 ms of endClock.
    const int32_t x = 320 - static_cast<int32_t>(endClock * 4 / 96);
    const int32_t y = g->GetFontHeight(0);
    if (mapClock < 256)
      g->DrawFontFx(screen, 0, x, y, endMessage, 9, mapClock);
    else
      g->DrawFontFx(screen, 0, x, y, endMessage, 1, 0);
    // Once its right end passes the left edge it starts again: a message 2000 pixels wide restarts
    // after 55,680 ms.
    if (static_cast<int64_t>(g->GetFontWidth(0, endMessage)) - endClock / 24 + 320 < 0) endClock = 0;
  }
  // Rain falls only in location 0.
  if (location == 0) g->DrawRain(screen, mapClock, vx, vy);
  RenderStatus(screen);
}

void ClassMenu::RenderNodes(Y2DSurface* screen) {
  ClassGraphics* g = data->graphics;
  const MAPNODE* nodes = Nodes(location);
  const uint32_t t = mapClock;
  // c is a triangle wave: it rises from 0 to 255 and falls from 256 to 1 over 1024 ms of mapClock;
  // at 600 ms (t >> 1 = 300) it is 212.
  const int32_t c = Abs(static_cast<int32_t>((t >> 1) & 256) - static_cast<int32_t>((t >> 1) & 255));
  for (uint8_t k = 0; k < NodeCount(location); ++k) {
    uint8_t& byte = Progress(location, k);
    if (byte == NODE_CLOSED) continue;
    const MAPNODE& n = nodes[k];
    // A NODE_REVEALED byte becomes NODE_OPEN the first time it is drawn, with up to sixteen
    // sparkles (fewer once free slots run out) of params 128, 384 and on, every other one with
    // half its animation clock, and the reveal sound.
    if (byte == NODE_REVEALED) {
      for (uint32_t j = 0; j < 16; ++j) {
        const uint16_t at = slots[0].SearchAvailable(TYPE_SPARKLE);
        if (at == kNoSlot) break;
        slots[at].OnCreate(n.x, n.y, TYPE_SPARKLE, static_cast<int32_t>(128 + 256 * j), 1, 1, 0, 0);
        if (j % 2 == 0) slots[at].aniClock /= 2;
      }
      data->sound->PlaySfx(kSfxReveal);
      byte = NODE_OPEN;
    }
    // The marker.
    if (byte >= NODE_OPEN) {
      // Nodes 8 and 9 of a location are the extra and bonus nodes and get their own colours; no
      // overview node counts as extra.
      const bool extra = location < kOverview && k >= kExtraNode;
      int32_t flags = 0;
      uint32_t colour = 128;
      // Open main nodes keep flags 0 and colour 128; gold ones add c, shifted 16 bits, to 0xFFFF,
      // so they pulse with mapClock.
      if (!extra && byte > NODE_OPEN) {
        flags = 6;
        colour = (static_cast<uint32_t>(c) << 16) + 0xFFFF;
      } else if (extra && byte == NODE_OPEN) {
        flags = 6;
        colour = 0xFFC080;
      } else if (extra) {
        // Gold extra nodes pulse with three waves: a from 0 to 64, b from 0 to 128, and c.
        const int32_t a = Abs(static_cast<int32_t>((t >> 3) & 64) - static_cast<int32_t>((t >> 3) & 63));
        const int32_t b = Abs(static_cast<int32_t>((t >> 2) & 128) - static_cast<int32_t>((t >> 2) & 127));
        flags = 6;
        colour = (static_cast<uint32_t>(a + 191) << 8) + (static_cast<uint32_t>(255 - c) << 16) +
                 static_cast<uint32_t>(b + 127);
      }
      g->DrawSprite(screen, n.x - viewX - kNodeHalf, n.y - viewY - kNodeHalf, 0, 0, 12, 12, 1, 1, flags, colour);
    }
    // The path from the previous node, one dot a reveal step.
    if (k == 0) continue;
    const MAPNODE& p = nodes[k - 1];
    const int32_t s = n.steps;
    // The byte counts dots from the previous node's side: with steps 4 and byte 2, dots j = 3 and
    // 2 lie three and two quarters of the way back toward it; a byte of 249 and up draws all steps
    // - 1.
    for (int32_t j = s - 1; j >= 1 && s - j <= byte; --j) {
      const int32_t dx = n.x + j * (p.x - n.x) / s, dy = n.y + j * (p.y - n.y) / s;
      // Each dot is drawn twice, subtractive, then plain one pixel up and to the left.
      g->DrawSprite(screen, dx - viewX - 1, dy - viewY - 1, 12, 0, 4, 4, 1, 1, EFFECT_SUBTRACTIVE);
      g->DrawSprite(screen, dx - viewX - 2, dy - viewY - 2, 12, 0, 4, 4, 1, 1, 0);
    }
  }
}

void ClassMenu::RenderStatus(Y2DSurface* screen) {
  ClassGraphics* g = data->graphics;
  g->DrawMapStatus(screen, 240);
  const uint8_t* cfg = data->config;
  uint64_t score = 0;
  if (location == kOverview) {
    // On the overview the status shows the sum of the highlighted location's ten level scores,
    // e.g. entries 20 to 29 for location 2; inside a location, that of the node's level.
    const uint32_t l = currentNode < kLocations ? currentNode : 0;
    for (uint32_t k = 0; k < kNodesPerLocation; ++k)
      score += GameCfg_Get32(cfg, CFG_LEVEL_SCORES + 4 * ((l * kNodesPerLocation + k) % 50));
  } else {
    const uint32_t level = Nodes(location)[currentNode].level;
    score = GameCfg_Get32(cfg, CFG_LEVEL_SCORES + 4 * ((level - 1) % 50));
  }
  // Seven digits with leading zeros; a score above 9,999,999 shows only its last seven digits.
  char digits[8] = "0000000";
  for (int i = 6; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + score % 10);
    score /= 10;
  }
  // A gold node's score is drawn in yellow.
  if (Progress(location, currentNode) == NODE_GOLD)
    g->DrawFontFx(screen, 0, 104, kStatusY, digits, 7, kYellow);
  else
    g->DrawFontFx(screen, 0, 104, kStatusY, digits, 1, 0);
  g->DrawFont(screen, 0, 224, kStatusY, static_cast<int32_t>(data->player->lives));
  g->DrawFontFx(screen, 0, 24, kStatusY, "L", 7, kWhite);
  g->DrawFontFx(screen, 0, 296, kStatusY, "R", 0x100 | 7, kWhite);
}
