// ClassMenu: screen module 3, the island map, the adventure's level select.
// The overview shows five location nodes, each location ten level nodes on
// a picture of its own; the hero (entity type 100, slot 0) stands on a node
// and walks to the next or previous open node with the joystick, the wheel
// or a tap, and enters the node it stands on with the confirm keys or a tap.
//
// The adventure's progress lives in the configuration block, one byte per
// location (572 + l) and per level (577 + 10 l + k): 0 closed, 1 up to the
// node's steps - 1 the path into it partly drawn, 249 just revealed (the
// next drawing sparkles and makes it 250), 250 open, 251 gold. Coming back
// from a level the map marks gold, reveals the next node (or, after a
// location's exit level, the next location on the overview) one dot each
// 128 ms, and asks the driver to save once a reveal ends. After the last
// location's exit level is cleared for the first time the end picture and
// message show, then the extra levels (node 8 of every location) open.
//
// Time comes only from the elapsed ms of each frame; the only random
// numbers are those of the entities' behaviours.
#pragma once
#include <cstdint>

#include "game/entity.h"

class Y2DSurface;
class ClassYInput;
struct MAINDATA;

// A node of the map: its place on the 360 x 480 picture, the reveal steps
// of the path that leads into it, its level (level nodes) and the direction
// byte: bits 0-3 (up, down, left, right held) walk to the next node, bits
// 4-7 to the previous one.
struct MAPNODE {
  int32_t x, y;
  uint8_t steps;
  uint8_t level;
  uint8_t directions;
};

class ClassMenu {
 public:
  static constexpr uint32_t kLocations = 5;
  static constexpr uint32_t kNodesPerLocation = 10;
  static constexpr uint8_t kOverview = 5;  // `location` while the overview shows
  static constexpr uint8_t kNoNode = 255;
  static constexpr uint32_t kRevealStepMs = 128;
  // The end message; endMessage is sized from it.
  static constexpr char kEndText[] =
      "Congratulations slaying the dragon! Play again to find an extra level in every location! "
      "Get a very high score in every single level to turn it gold. Turn every location into "
      "gold for another extra bonus level. Press any key to continue.";
  // Progress byte values.
  enum : uint8_t { NODE_CLOSED = 0, NODE_REVEALED = 249, NODE_OPEN = 250, NODE_GOLD = 251 };
  // mapState
  enum : uint8_t {
    STATE_IDLE = 0,
    STATE_REVEAL = 1,
    STATE_OPENING = 2,
    STATE_SWITCH = 4,  // between the overview and a location
    STATE_ENDING = 5,
    STATE_ENDING_FADE = 6,
  };

  ClassMenu();

  // The module entry: 0x7FFF attaches (keys carries MAINDATA), 1 starts a
  // new adventure, 0x10000 + r comes back from a level with its result (bit
  // 0 target score reached, bit 1 exit level of its location), 32772 back
  // from a level without one; 0 is a frame; other words are ignored.
  uint32_t Manage(Y2DSurface* screen, uint32_t* module, uint32_t* message, int32_t* keys, uint32_t elapsed);
  // Walks the hero between nodes and keeps the view on it (state 0, and at
  // every view set-up with 0 ms).
  void HandlePlayer(int32_t* keys, uint32_t elapsed);
  // One step of a reveal (state 1).
  void HandleProgress(uint32_t elapsed);
  void RenderAll(Y2DSurface* screen);
  void ProcessEntities(int32_t* keys, uint32_t elapsed);
  // The open node of the view shown under a screen point, or 255.
  uint8_t FindPoint(int32_t x, int32_t y);

  // The node table of a view (5: the overview) and its length.
  const MAPNODE* Nodes(uint8_t view) const;
  uint8_t NodeCount(uint8_t view) const;
  // The progress byte of node k of a view.
  uint8_t& Progress(uint8_t view, uint8_t k);

  // Fields, in order.
  MAINDATA* data;
  ClassEntity slots[kEntitySlots];
  MAPNODE locationNodes[kLocations];
  MAPNODE levelNodes[kLocations * kNodesPerLocation];
  char endMessage[sizeof kEndText];
  uint32_t mapClock;     // ms: pulsing colours, rain, the ending's fades
  uint32_t revealClock;  // ms toward the next reveal step
  uint32_t endClock;     // ms of the ending: scrolls the end message
  uint8_t mapState;
  uint8_t currentNode;
  uint8_t targetNode;
  uint8_t revealIndex;  // node whose successor is revealed; 255: the ending is due, or a reveal just ended
  uint8_t location;     // 0-4, or 5 for the overview
  uint8_t lastNode;
  uint8_t lastLocation;
  int32_t viewX, viewY;  // top left of the view on the picture, pixels

 private:
  ClassYInput* Input() const;
  void LinkSlots();
  void ClearSlots();
  void NewGame(Y2DSurface* screen, int32_t* keys);
  void BackFromLevel(Y2DSurface* screen, int32_t* keys, uint32_t result, bool withResult);
  void SetupView(Y2DSurface* screen, int32_t* keys);
  void Frame(Y2DSurface* screen, uint32_t* module, uint32_t* message, int32_t* keys, uint32_t elapsed);
  void ReadInput(Y2DSurface* screen, uint32_t* module, uint32_t* message, int32_t* keys);
  void EnterNode(Y2DSurface* screen, uint32_t* module, uint32_t* message, int32_t* keys);
  void MoveTo(uint8_t node);
  // Takes the queued presses of an input action: true when one was a press.
  bool TakePress(uint8_t action);
  bool Tap(const int32_t* keys, int32_t& x, int32_t& y) const;
  void RenderNodes(Y2DSurface* screen);
  void RenderStatus(Y2DSurface* screen);
};
