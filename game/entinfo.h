// "entinfo.dat", the entity-information table: a u16 little-endian record
// count, then that many 44-byte records, record i describing type i (the
// layout of ENTITYINFO, game/maindata.h). Sizes in the file are in units of
// 4 pixels and the effect code is 1, 2 or 3; loading scales them to pixels
// and blit flags. ClassMain loads it once at start-up into
// MAINDATA.entityInfo (LoadEntityInfo).
#pragma once
#include <cstdint>

#include "game/maindata.h"

constexpr uint32_t kEntityInfoRecordSize = 44;
constexpr const char* kEntityInfoPack = "res\\misc.ypk";
constexpr const char* kEntityInfoName = "entinfo.dat";

// Every record zero but the tile size, 4 x 4 (16 x 16 pixels once scaled).
void EntityInfo_Preset(ENTITYINFO table[kEntityInfoCount]);
// Records from the file's bytes over the preset ones: as many as the count
// says, at most 300 and never more than the data holds. Returns how many
// were taken. Null or short data takes none.
uint32_t EntityInfo_Copy(ENTITYINFO table[kEntityInfoCount], const uint8_t* data, uint32_t size);
// Insets, sheet position and tile size x 4 (wrapping in their widths);
// effect codes 1, 2, 3 become 8, 16, 32.
void EntityInfo_Scale(ENTITYINFO table[kEntityInfoCount]);
// Preset, copy, scale: the whole load from bytes. Returns the records taken.
uint32_t EntityInfo_Parse(ENTITYINFO table[kEntityInfoCount], const uint8_t* data, uint32_t size);
// The load from "entinfo.dat" in the pack (read only). A pack or entry that
// is missing or damaged leaves the preset, scaled table, and is told
// (game/report.h); so is a table that holds fewer records than it counts.
uint32_t EntityInfo_Load(ENTITYINFO table[kEntityInfoCount], const char* packPath = kEntityInfoPack);
