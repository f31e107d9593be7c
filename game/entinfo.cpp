/*
 * Turns the bytes of the entity-information table into ENTITYINFO records. Load opens the pack,
 * finds and reads the entry, reports any problem, then hands the bytes (or none) to Parse. Parse
 * presets every record, copies as many whole records as the data holds and then scales sizes and
 * effect codes. Because Preset and Scale run whatever Copy takes, a failed load still leaves every
 * type with a 16 x 16 tile.
 */
#include "game/entinfo.h"

#include <cstdio>

#include "foundation/ymod_file.h"
#include "foundation/ymod_memory.h"
#include "game/le_bytes.h"
#include "game/report.h"

namespace {

using gamebytes::Le16;
using gamebytes::Le32;

// Fields sit at fixed little-endian offsets within one 44-byte record; bytes 41 and 42 go to spare
// as they are.
void ReadRecord(ENTITYINFO& r, const uint8_t* p) {
  r.insetTop = p[0];
  r.insetBottom = p[1];
  r.insetLeft = p[2];
  r.insetRight = p[3];
  r.sheetX = Le16(p + 4);
  r.sheetY = Le16(p + 6);
  r.value0 = Le32(p + 8);
  r.value1 = Le32(p + 12);
  r.value2 = Le32(p + 16);
  r.value3 = Le32(p + 20);
  r.width = Le16(p + 24);
  r.height = Le16(p + 26);
  r.frameCount = Le16(p + 28);
  r.frameTime = Le16(p + 30);
  r.script = Le16(p + 32);
  r.flags = Le16(p + 34);
  r.transformType = Le16(p + 36);
  r.effect = p[38];
  r.collision = p[39];
  r.createSound = p[40];
  r.spare[0] = p[41];
  r.spare[1] = p[42];
  r.transformSound = p[43];
}

// The product is taken unsigned and cast back, so it wraps: an inset of 70 gives 280, which a byte
// holds as 24.
uint8_t Times4(uint8_t v) { return static_cast<uint8_t>(v * 4u); }
uint16_t Times4(uint16_t v) { return static_cast<uint16_t>(v * 4u); }

}  // namespace

void EntityInfo_Preset(ENTITYINFO table[kEntityInfoCount]) {
  for (uint32_t i = 0; i < kEntityInfoCount; ++i) {
    table[i] = ENTITYINFO{};
    table[i].width = table[i].height = 4;
  }
}

uint32_t EntityInfo_Copy(ENTITYINFO table[kEntityInfoCount], const uint8_t* data, uint32_t size) {
  if (data == nullptr || size < 2) return 0;
  uint32_t count = Le16(data);
  // For example, a size of 90 holds (90 - 2) / 44 = 2 whole records, so a count of 5 takes only 2.
  const uint32_t present = (size - 2) / kEntityInfoRecordSize;  // whole records only
  if (count > present) count = present;
  if (count > kEntityInfoCount) count = kEntityInfoCount;
  for (uint32_t i = 0; i < count; ++i) ReadRecord(table[i], data + 2 + i * kEntityInfoRecordSize);
  return count;
}

void EntityInfo_Scale(ENTITYINFO table[kEntityInfoCount]) {
  for (uint32_t i = 0; i < kEntityInfoCount; ++i) {
    ENTITYINFO& r = table[i];
    r.insetTop = Times4(r.insetTop);
    r.insetBottom = Times4(r.insetBottom);
    r.insetLeft = Times4(r.insetLeft);
    r.insetRight = Times4(r.insetRight);
    r.sheetX = Times4(r.sheetX);
    r.sheetY = Times4(r.sheetY);
    r.width = Times4(r.width);
    r.height = Times4(r.height);
    // Indexed by the code itself; code 0 and codes above 3 pass through unchanged.
    static const uint8_t kEffects[] = {0, 8, 16, 32};
    if (r.effect >= 1 && r.effect <= 3) r.effect = kEffects[r.effect];
  }
}

uint32_t EntityInfo_Parse(ENTITYINFO table[kEntityInfoCount], const uint8_t* data, uint32_t size) {
  EntityInfo_Preset(table);
  const uint32_t taken = EntityInfo_Copy(table, data, size);
  // Scale covers the whole table, so records Copy did not fill also become 16 x 16.
  EntityInfo_Scale(table);
  return taken;
}

uint32_t EntityInfo_Load(ENTITYINFO table[kEntityInfoCount], const char* packPath) {
  uint8_t* data = nullptr;
  uint32_t size = 0;
  if (packPath != nullptr) {
    static const char* const kEmpty = "the entity table is empty: levels show no hero";
    static const char* const kEntry = "entry \"entinfo.dat\"";
    ClassYFile pack;
    uint32_t index = 0;
    // Each failing branch below reports and leaves data null, so Parse gets size 0 and takes no
    // records.
    if (pack.Open(packPath, 1) == 0) {
      GameReport_Data(packPath, kEntry, GAMEDATA_NOT_OPEN, kEmpty);
    } else if (!pack.PackSearchFile(kEntityInfoName, index)) {
      GameReport_Data(packPath, kEntry, GameReport_LookupFault(pack), kEmpty);
    } else {
      const uint32_t got = pack.PackGetFileData(data, size, index);
      if (got != YPK_OK) {
        // A failed read leaves data null, so no bytes from it are parsed.
        data = nullptr;
        GameReport_Data(packPath, kEntry, GameReport_ReadFault(pack, got), kEmpty);
      } else if (data == nullptr || size < 2) {
        GameReport_Data(packPath, kEntry, GAMEDATA_UNUSABLE, kEmpty);
      } else if (Le16(data) > (size - 2) / kEntityInfoRecordSize) {
        char cut[96];
        std::snprintf(cut, sizeof cut, "only %u of its %u records are there; the others stay empty",
                      static_cast<unsigned>((size - 2) / kEntityInfoRecordSize), static_cast<unsigned>(Le16(data)));
        GameReport_Data(packPath, kEntry, GAMEDATA_DAMAGED, cut);
      }
    }
    pack.Close();
  }
  // With no data the size passed is 0, so Copy takes nothing and Parse leaves the preset, scaled
  // table.
  const uint32_t taken = EntityInfo_Parse(table, data, data != nullptr ? size : 0);
  ClassYMemory::DeAlloc(data);
  return taken;
}
