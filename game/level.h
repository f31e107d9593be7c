// ClassLevel: the level being played. Its head holds the level record's
// header and blocks and the hero's restart record, then the 256 entity slots
// and the play fields that the play loop and the level screen keep.
//
// Load turns a level number into a running level: frees the slots, sets the
// header defaults, reads the record from the adventure or instant-game pack
// (level 0 is built in), creates its entities, keeps the hero's restart
// record, sets up the Marathon and Hot-tour stages, the background, the music
// and the level clock. The level screen starts a level with StartLevel, which
// resets the player before Load so that what the level's entities write into
// the player at creation (the wave selectors) is kept.
//
// A level entry, little-endian: the 36-byte header, a 40-byte and a 240-byte
// block (kept, not interpreted), then count entity records of 24 bytes.
#pragma once
#include <cstdint>

#include "game/entity.h"
#include "game/maindata.h"

class Y2DSurface;

struct LEVELHEADER {
  uint8_t reserved0[8];
  uint8_t background;  // 1-5: "bg1.bmp" .. "bg5.bmp"; others load none
  uint8_t reserved9;
  uint16_t parallax;  // percent
  uint8_t width;      // 16-pixel tiles
  uint8_t height;
  uint8_t music;  // 1-based
  uint8_t reserved15;
  uint16_t count;  // entity records
  uint16_t reserved18;
  uint16_t targetScore;
  uint8_t goalKind;  // 0 none, 1 bouncers, 2 bouncers then collect, 3 collect, 4 head, 5 waves
  uint8_t reserved23;
  uint32_t time;  // seconds
  uint32_t goalCount;
  uint16_t flags;  // LEVEL_RAIN, LEVEL_MAPFLAG, LEVEL_SWITCHES
  uint16_t reserved34;
};
static_assert(sizeof(LEVELHEADER) == 36, "the header is the file's header");

// One entity of a level record; also the hero's restart record.
struct LEVELENTITY {
  int32_t x, y;  // centre, pixels
  int32_t param;
  int32_t param2;
  uint16_t type;  // 0 none
  uint16_t transformType;
  uint8_t tilesX, tilesY;
  uint8_t reserved[2];
};
static_assert(sizeof(LEVELENTITY) == 24, "the record is the file's record");

enum : uint16_t { LEVEL_RAIN = 1, LEVEL_MAPFLAG = 2, LEVEL_SWITCHES = 4 };
enum : uint8_t {
  GOAL_NONE = 0,
  GOAL_BOUNCERS = 1,
  GOAL_BOUNCERS_COLLECT = 2,
  GOAL_COLLECT = 3,
  GOAL_HEAD = 4,
  GOAL_WAVES = 5,
};

constexpr uint32_t kLevelHeaderSize = 36;
constexpr uint32_t kLevelBlock1Size = 40;
constexpr uint32_t kLevelBlock2Size = 240;
constexpr uint32_t kLevelEntitiesAt = kLevelHeaderSize + kLevelBlock1Size + kLevelBlock2Size;  // 316
constexpr uint32_t kLevelEntitySize = 24;
constexpr uint16_t kHeroType = 100;
constexpr uint16_t kMarkerType = 11;  // bouncer markers of the instant stages
constexpr uint16_t kDelayedSpawnerType = 1;  // becomes its transform type after a delay
constexpr uint16_t kNoHero = 65535;

class ClassLevel {
 public:
  ClassLevel();  // the slots free, the header and restart record at their defaults
  ClassLevel(const ClassLevel&) = delete;
  ClassLevel& operator=(const ClassLevel&) = delete;

  // Each slot learns its index, the context and the array (level start).
  void LinkSlots();
  // The level start's own part: link, reset the player for a level, Load.
  void StartLevel(uint8_t level);
  void Load(uint8_t level);
  // Frees the slots, header defaults and the default restart record.
  void Reset();
  // Load's reading of one entry: header, blocks, entities and the switch
  // state. Entity records are taken as the count says, but only as many
  // whole records as the entry holds. False (nothing read) for an entry
  // shorter than the header and blocks.
  bool ReadRecord(const uint8_t* data, uint32_t size);
  // The stage generators of Marathon ('C') and Hot tour ('D'): every marker
  // becomes a bouncer of the stage, one of them may carry a drop.
  void PrepareMarathon();
  void PrepareMarathon2();
  // First slot holding the hero (type 100), or kNoHero.
  uint16_t FindVostrel() const;

  // --- The play loop (game/play.cpp). One step of level play: keys is the
  // key array, elapsed the real ms of this slice (the level screen passes at
  // most 32 and draws after the last slice), snapScroll non-zero puts the
  // view straight on its target (the first step of a level). Runs the
  // bouncer count, bonus cards, time stop, time warning, goals and level
  // clock, instant-game rules, player timers, the hero's respawn, the
  // behaviour pass, both collision passes, the scroll, the touch weapon
  // switch and the end-of-play banner.
  void ProcessEntities(int32_t* keys, uint32_t elapsed, uint8_t snapScroll);
  // Hands out the bonus cards whose conditions hold.
  void HandleFCards();
  // The rules of the instant game the player's letter names.
  void HandleInstant(uint32_t gameMs);
  // Moves the view toward a target (24.8), never past it.
  void HandleScroll(uint32_t elapsed, int32_t targetX, int32_t targetY);
  // Touch control: the hero walks toward, climbs toward, fires at or jumps
  // to the touch, through the combined keys 32-37.
  void HandleStylus(int32_t* keys);
  // Repeat of the combined keys 32-38: 1 -> 350, 2 -> 110, above 2 counts
  // down by elapsed to 2. The level screen runs it after each slice.
  void CheckInputRates(int32_t* keys, uint32_t elapsed);
  // Slots holding a bouncer (types 125-146) or a delayed spawner (type 1)
  // that will become one.
  uint16_t FindBouncers() const;
  // The Marathon or Hot-tour stage within its location: instantCounter mod
  // 20 split into locations of 2, 3, 4, 5 and 6 stages.
  uint32_t GetMarathonLvl() const;

  // --- The level screen (game/screen_level.cpp): screen module 4 of the
  // driver. Attach (0x7FFF: keys carries MAINDATA), start (1: level 0;
  // 0x10000 + n: level n & 255), restore (2: pause check), frame (0); the
  // result goes into *module and *message. Answers 0.
  uint32_t Manage(Y2DSurface* screen, uint32_t* module, uint32_t* message, int32_t* keys, uint32_t elapsed);
  // One playfield frame: background, entities in their four layers, rain,
  // status display, banner; in play state 6 it decides when the tally starts.
  void RenderAll(Y2DSurface* screen);
  void RenderHUD(Y2DSurface* screen);  // score, time, weapon, lives, goal counter
  // value in decimal, padded with '0' to at least digits (at most 23
  // characters), in font 0 with the colour key, or colourised; its length.
  uint32_t RenderFillNumber(Y2DSurface* screen, int32_t x, int32_t y, int32_t value, uint8_t digits);
  uint32_t RenderFillNumberColor(Y2DSurface* screen, int32_t x, int32_t y, int32_t value, uint8_t digits,
                                 uint32_t colour);

  // Fields, in order.
  MAINDATA* mainData;
  LEVELHEADER header;
  uint8_t block1[kLevelBlock1Size];
  uint8_t block2[kLevelBlock2Size];
  LEVELENTITY restart;
  ClassEntity slots[kEntitySlots];
  // Play fields (play loop).
  int32_t bannerY;  // 24.8
  int32_t bannerSpeed;
  uint32_t bannerPhase;
  uint32_t playClock;  // game ms played
  uint32_t bouncers;
  uint32_t spawnClock;
  uint32_t warnClock;
  uint32_t warnCount;
  uint16_t heroSlot;  // kNoHero when none
  uint8_t playState;
  // Play fields (level screen).
  uint32_t tallyClock;
  uint32_t blinkClock;
  uint32_t timeBonus;
  uint32_t scoreBonus;
  uint8_t levelNumber;
  int32_t backgroundY;
  // The packs levels are read from; tests point them at their own.
  const char* levelPackName;    // "res\levels.ypk", game type 0
  const char* instantPackName;  // "res\instant.ypk", game type 1

 private:
  void SetHeaderDefaults();
  void CreateFromRecord(const LEVELENTITY& record);
  void BuildLevelZero();
  bool ReadFromPack(uint8_t level);
  // The bouncer types of a stage for marker params 0-3, and the drop odds.
  struct STAGEDROPS {
    uint32_t single, extraLife, item;
  };
  void PrepareStage(const uint16_t types[4], const STAGEDROPS& drops);
  // Play loop parts (game/play.cpp).
  uint32_t AdvanceTimeStop(uint32_t elapsed);  // this step's game ms
  void UpdateWarning(uint32_t gameMs);
  void UpdateGoals(int32_t* keys, uint32_t gameMs);
  void StartWave();
  void TimeUp();
  void ForceHero();
  void CountDownPlayerTimers(uint32_t elapsed);
  void RespawnHero();
  void RunBehaviours(int32_t* keys, uint32_t elapsed, uint32_t gameMs);
  void TakeOverPositions(int32_t& targetX, int32_t& targetY);
  void MoveBanner(uint32_t elapsed);
  void KeepScore();
  // Instant games.
  void SendEndurance();
  void SendSkyscraper();
  void RunGoldMine(uint32_t gameMs);
  // x of something falling in at random across the level.
  int32_t RandomDropX();
  // In the first free slot for the type, at a centre in pixels, 1 x 1.
  uint16_t CreateAt(int32_t x, int32_t y, uint16_t type, int32_t param, uint16_t transform = 0, int32_t param2 = 0);
  ClassEntity* Hero();  // the hero's slot when it holds the hero, or null
  // Level screen parts (game/screen_level.cpp).
  void BeginLevel(Y2DSurface* screen, int32_t* keys, uint8_t level);
  void PlayFrame(Y2DSurface* screen, uint32_t* module, uint32_t* message, int32_t* keys, uint32_t elapsed);
  bool PauseAllowed();
  bool PausePressed(const int32_t* keys);
  void LeaveSettled(uint32_t* module, uint32_t* message);
  void StartTally(Y2DSurface* screen);
  void Tally(Y2DSurface* screen, uint32_t* module, uint32_t* message, uint32_t elapsed);
  void NextStage(uint32_t* message);
  uint32_t DrawPadded(Y2DSurface* screen, int32_t x, int32_t y, int32_t value, uint8_t digits, int32_t flags,
                      uint32_t colour);
};

// Where the background picture's top lies for a level height and parallax.
int32_t Level_BackgroundY(uint32_t heightTiles, uint32_t parallax);
// The bouncer types of a Marathon or Hot-tour stage: level number L and
// stage m = instantCounter mod 20; four zeros for a stage not listed.
void Level_MarathonTypes(uint8_t level, uint32_t stage, uint16_t out[4]);
void Level_HotTourTypes(uint8_t level, uint32_t stage, uint16_t out[4]);
// The speed bonus of an instant counter: 0, 8 or 12.
int32_t Level_StageSpeedBonus(uint32_t counter);
