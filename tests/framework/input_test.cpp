// The input module: mappings, hold words and repeats, the queue, key names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ymod_input.h"

namespace {

// Packs each queued event as type times 1000 plus code, so a whole queue compares as one vector; a
// down event (type 1) for action 0xC4 gives 1196, an up event (type 4) gives 4196.
std::vector<int> Queue(const ClassYInput& in) {
  std::vector<int> q;
  for (uint32_t i = 0; i < in.eventCount; ++i) q.push_back(in.events[i].type * 1000 + in.events[i].code);
  return q;
}

// GetKeyName writes into a buffer of YINPUT_KEYNAME_MAX characters and, as the cut at the end of
// LoadedKeyNames shows, keeps the text within that room, so the terminated text can be copied into
// a string.
std::string Name(const ClassYInput& in, int32_t code) {
  char text[YINPUT_KEYNAME_MAX];
  in.GetKeyName(code, text);
  return text;
}

TEST(Input, TheDefaultMappings) {
  ClassYInput in;
  in.SetDefaultMappings();
  EXPECT_EQ(in.mappingCount, 36);
  // Key 14 holds C4, C9, C8 and D4, its down events queued in list order.
  in.OnKeyDown(14);
  for (uint8_t action : {0xC4, 0xC9, 0xC8, 0xD4}) EXPECT_EQ(in.KeyHold(action), 1u) << int(action);
  EXPECT_EQ(Queue(in), (std::vector<int>{1000 + 0xC4, 1000 + 0xC9, 1000 + 0xC8, 1000 + 0xD4}));
  EXPECT_EQ(in.GetLastKey(), 14u);
  // MappedTo checks one action and key pair: action 0xD6 answers to key 9 but not to key 10.
  EXPECT_EQ(in.MappedTo(0xD6, 9), 1u);
  EXPECT_EQ(in.MappedTo(0xD6, 10), 0u);
  YBUTTONLIST list;
  in.GetButtonList(&list);
  // Reads YBUTTONLIST as 31 consecutive uint32_t fields starting at keyA; the 19 entries not
  // listed in expected are zero-filled and must read 0.
  const uint32_t* entries = &list.keyA;
  const uint32_t expected[31] = {13, 14, 15, 9, 1, 5, 3, 7, 0, 0, 11, 12};
  for (int i = 0; i < 31; ++i) EXPECT_EQ(entries[i], expected[i]) << i;
}

TEST(Input, AnActionStaysHeldWhileAnotherOfItsKeysIsDown) {
  ClassYInput in;
  in.SetDefaultMappings();
  // Keys 28 and 14 share C4, C8 and C9, so releasing 28 queues up events for the shared actions
  // without releasing them.
  in.OnKeyDown(28);
  in.OnKeyDown(14);
  // Drops the down events of both presses so the queue holds only what OnKeyUp(28) adds.
  in.ResetEvents();
  in.OnKeyUp(28);
  for (uint8_t action : {0xC4, 0xC8, 0xC9}) EXPECT_EQ(in.KeyHold(action), 1u) << int(action);
  // The up events follow key 28's list order (C4, C9, C8), not the order of the actions.
  EXPECT_EQ(Queue(in), (std::vector<int>{4000 + 0xC4, 4000 + 0xC9, 4000 + 0xC8}));
  in.OnKeyUp(14);
  for (uint8_t action : {0xC4, 0xC8, 0xC9, 0xD4}) EXPECT_EQ(in.KeyHold(action), 0u) << int(action);
}

TEST(Input, AKeyHeldForASecondRepeatsEightTimes) {
  ClassYInput in;
  in.AddKeyMapping(0x10, 13);
  in.OnKeyDown(13);
  std::vector<uint32_t> repeatsAt;
  // Twenty-millisecond ticks: the first repeat comes at 300 ms and each later one 100 ms after it,
  // so one second gives eight.
  for (uint32_t t = 20; t <= 1000; t += 20) {
    in.ResetEvents();
    in.CheckRepeat(20);
    // A repeat counts only when repeats are asked for; a real press would also show in the count
    // without them.
    if (in.GetKeyPressCount(0x10, true) == 1 && in.GetKeyPressCount(0x10, false) == 0) repeatsAt.push_back(t);
  }
  EXPECT_EQ(repeatsAt, (std::vector<uint32_t>{300, 400, 500, 600, 700, 800, 900, 1000}));
  // Bits 8 to 15 of a hold word count its repeats.
  EXPECT_EQ((in.holds[0x10] >> 8) & 0xFF, 8u);
}

TEST(Input, HoldTimeStopsAtItsTopAndTheRepeatCountWraps) {
  ClassYInput in;
  // A hold word is the held bit, then an 8-bit repeat count from bit 8, then a 16-bit hold time
  // from bit 16; this one has 255 repeats at 65530.
  in.holds[5] = 1 | 255u << 8 | 65530u << 16;
  in.CheckRepeat(60000);  // the 256th repeat: the count wraps to 0
  EXPECT_EQ(in.holds[5], 1u);
  in.CheckRepeat(299);
  EXPECT_EQ(in.eventCount, 1);  // the next waits the first delay again
  // With both delays at their top no repeat can fire, so only the hold time moves, and it stops at
  // 65535 instead of wrapping.
  in.holds[6] = 1 | 1u << 8;
  in.firstRepeatDelay = 0xFFFFFFFFu;
  in.repeatDelay = 0xFFFFFFFFu;
  in.CheckRepeat(0xFFFFFFF0u);
  EXPECT_EQ(in.holds[6] >> 16, 65535u);
}

TEST(Input, TheQueueHoldsThirtyTwoEvents) {
  ClassYInput in;
  // Forty actions on one key: a single press makes 40 down events for a queue of 32.
  for (int i = 0; i < 40; ++i) in.AddKeyMapping(static_cast<uint8_t>(i), 7);
  in.OnKeyDown(7);
  EXPECT_EQ(in.eventCount, 32);
  EXPECT_EQ(in.GetKeyPressCount(0, false), 1u);
  EXPECT_EQ(in.GetKeyPressCount(35, false), 0u);  // dropped
  EXPECT_EQ(in.KeyHold(35), 1u);                  // but held
  // Taking an action's event by its code removes it from the queue, so the queue shrinks from 32
  // to 31.
  EXPECT_EQ(in.GetKeyEvent(static_cast<uint8_t>(3)), YINPUT_DOWN);
  EXPECT_EQ(in.GetKeyEvent(static_cast<uint8_t>(3)), 0u);  // taken
  EXPECT_EQ(in.eventCount, 31);
  Y_INPUTEVENT e{};
  // The pointer form takes the head of the queue, action 0's down.
  EXPECT_EQ(in.GetKeyEvent(&e), 1u);
  EXPECT_EQ(e.code, 0);
  // 224 is above the last action code, as AddKeyMapping also refuses it.
  EXPECT_EQ(in.GetKeyEvent(static_cast<uint8_t>(224)), 0u);
}

TEST(Input, MappingsAreRefusedAboveTheirLimits) {
  ClassYInput in;
  EXPECT_EQ(in.AddKeyMapping(224, 1), 0u);
  EXPECT_EQ(in.AddKeyMapping(223, 0x10000), 0u);  // a mapping keeps 16 bits of a key
  // The table holds 128 mappings, duplicates of one action included; the 129th is refused.
  for (int i = 0; i < 128; ++i) ASSERT_EQ(in.AddKeyMapping(1, static_cast<uint32_t>(i + 1)), 1u);
  EXPECT_EQ(in.AddKeyMapping(1, 200), 0u);
  ClassYInput several;
  // The action, then how many keys follow, then the keys; each key is one mapping.
  EXPECT_EQ(several.AddKeyMapping(0xC4, 3, 28, 14, 16), 1u);
  EXPECT_EQ(several.mappingCount, 3);
  EXPECT_EQ(several.AddKeyMapping(0xE0, 2, 1, 2), 0u);  // the first add fails: no more are tried
  // A count of zero adds nothing and reports failure.
  EXPECT_EQ(several.AddKeyMapping(0xC5, 0, 1), 0u);
  EXPECT_EQ(several.mappingCount, 3);
}

TEST(Input, RemovingMappingsReleasesTheirActions) {
  ClassYInput in;
  in.SetDefaultMappings();
  in.OnKeyDown(28);
  EXPECT_EQ(in.RemoveKeyMapping(28), 1u);
  // Key 28 carried three mappings (C4, C9, C8), so 36 falls to 33.
  EXPECT_EQ(in.mappingCount, 33);
  EXPECT_EQ(in.MappedTo(0xC4, 28), 0u);
  EXPECT_EQ(in.MappedTo(0xC9, 28), 0u);
  EXPECT_EQ(in.MappedTo(0xC4, 14), 1u);
  EXPECT_EQ(in.MappedTo(0xC9, 16), 1u);
  // Its mappings gone, C4 is released even though key 28 is still down.
  EXPECT_EQ(in.KeyHold(0xC4), 0u);
  EXPECT_EQ(in.RemoveKeyMapping(28), 0u);
  // Action 0xD5 had four mappings, taking the count from 33 to 29.
  EXPECT_EQ(in.RemoveActionMapping(0xD5), 1u);
  EXPECT_EQ(in.mappingCount, 29);
  EXPECT_EQ(in.MappedTo(0xD6, 9), 1u);  // its neighbour moved down and stays
}

TEST(Input, StylusButtons) {
  ClassYInput in;
  in.OnClickDown(10, 20, 1);
  in.OnClickDouble(11, 21, 2);
  in.OnClickDown(12, 22, 3);
  in.OnClickDown(13, 23, 0);
  // Button 4 queues nothing, yet its position still becomes the stylus position.
  in.OnClickDown(99, 99, 4);  // no such button: only the position
  EXPECT_EQ(in.eventCount, 4);
  int32_t x = 0, y = 0;
  EXPECT_EQ(in.GetClickPressCount(x, y, 0, false), 2u);  // buttons 1 and 3, never 0
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, 22);
  EXPECT_EQ(in.GetClickPressCount(x, y, 3, false), 1u);
  EXPECT_EQ(in.ClickHold(0), 1u);
  EXPECT_EQ(in.ClickHold(4), 0u);
  Y_INPUTEVENT e{};
  ASSERT_EQ(in.GetClickEvent(&e), 1u);
  EXPECT_EQ(e.code, 1);
  EXPECT_EQ(e.x, 10);
  ASSERT_EQ(in.GetClickEvent(&e), 1u);
  EXPECT_EQ(e.code, 2);
  EXPECT_EQ(e.type, YINPUT_DOUBLE);
  ASSERT_EQ(in.GetClickEvent(&e), 1u);  // button 3 is skipped
  EXPECT_EQ(e.code, 0);
  EXPECT_EQ(in.GetClickEvent(&e), 0u);
  // Button 3's down is the one event left, because GetClickEvent passes it over.
  EXPECT_EQ(in.eventCount, 1);
  in.OnClickUp(1, 2, 3);
  // Each button's hold word sits at YINPUT_STYLUS plus its number.
  EXPECT_EQ(in.holds[YINPUT_STYLUS + 3], 0u);
  EXPECT_EQ(in.ClickHold(3), 1u);  // button 0 held answers for every button
  in.OnClickUp(1, 2, 0);
  EXPECT_EQ(in.ClickHold(3), 0u);
  EXPECT_EQ(in.ClickHold(1), 1u);
  in.GetClickPosition(x, y);
  EXPECT_EQ(x, 1);
}

TEST(Input, WheelCharactersAndState) {
  ClassYInput in;
  in.OnWheelScroll(5);
  in.OnWheelScroll(-2);
  // A scroll of zero leaves the reading at 0.
  in.OnWheelScroll(0);
  EXPECT_EQ(in.GetWheelScroll(), 0);
  in.OnWheelScroll(3);
  // A scroll of 3 reads as 1 once, and the reading is then cleared.
  EXPECT_EQ(in.GetWheelScroll(), 1);
  EXPECT_EQ(in.GetWheelScroll(), 0);
  in.AddKeyMapping(200, 28);  // Enter's characters are held back
  in.PutChar(u'a', 13);
  in.PutChar(u'\n', 28);
  for (int i = 0; i < 40; ++i) in.PutChar(u'b', 14);
  // 'a' and 31 of the 40 'b's fill the 32 places; '\n' is missing because key 28 is mapped.
  EXPECT_EQ(in.charCount, 32);
  uint32_t key = 0;
  EXPECT_EQ(in.GetChar(&key), static_cast<uint32_t>(u'a'));
  EXPECT_EQ(key, 13u);
  // A null pointer skips reporting the key.
  EXPECT_EQ(in.GetChar(nullptr), static_cast<uint32_t>(u'b'));
  in.OnTilt(-3, 4);
  int32_t x = 0, y = 0;
  in.GetTiltAngle(x, y);
  EXPECT_EQ(x, -3);
  EXPECT_EQ(y, 4);
  EXPECT_EQ(in.GetTiltData(nullptr, &x, &y), 3u);
  in.OnKeyDown(28);
  in.ResetState();
  EXPECT_EQ(in.charCount, 0);
  EXPECT_EQ(in.eventCount, 0);
  EXPECT_EQ(in.GetLastKey(), 0u);
  // ResetState also clears bit 0x100 of the first mapping, the one key 28 set when it went down.
  EXPECT_EQ(in.mappings[0] & 0x100, 0u);
}

TEST(Input, KeyNames) {
  ClassYInput in;
  // Codes with a word of their own give it; every other code, negatives and the lowest int32_t
  // included, gives '#' and its decimal value.
  const std::pair<int32_t, const char*> names[] = {
      {0, "None"},      {1, "Up"},     {2, "#2"},          {3, "Left"},       {5, "Down"},  {7, "Right"},
      {9, "Start"},     {10, "Select"}, {11, "L"},         {12, "R"},         {13, "A"},    {14, "B"},
      {15, "X"},        {16, "Y"},     {23, "Volume down"}, {24, "Volume up"}, {28, "Enter"}, {32, "#32"},
      {255, "#255"},    {300, "#300"}, {-5, "#-5"},        {-2147483647 - 1, "#-2147483648"},
  };
  for (const auto& n : names) EXPECT_EQ(Name(in, n.first), n.second) << n.first;
  // The char16_t overload gives the same names.
  char16_t wide[YINPUT_KEYNAME_MAX];
  in.GetKeyName(24, wide);
  EXPECT_EQ(std::u16string(wide), u"Volume up");
}

TEST(Input, LoadedKeyNames) {
  ClassYInput in;
  // Ids 96 on, one a line, empty lines skipped; line breaks of either kind.
  in.LoadKeyDescriptor("North\r\n\r\nSouth\nWest");
  EXPECT_EQ(Name(in, 1), "North");  // id 96
  EXPECT_EQ(Name(in, 5), "South");  // id 97
  EXPECT_EQ(Name(in, 3), "West");   // id 98
  EXPECT_EQ(Name(in, 7), "#7");     // id 99 has no line
  EXPECT_EQ(Name(in, 13), "A");     // the single characters stay
  // A name longer than the caller's room is cut.
  in.LoadKeyDescriptor(std::string(300, 'x').c_str());
  EXPECT_EQ(Name(in, 1), std::string(YINPUT_KEYNAME_MAX - 1, 'x'));
}

}  // namespace
