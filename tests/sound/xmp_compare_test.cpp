// The song structure against libxmp: the same generated module played by
// both, row by row (order, row, ticks) and frame by frame. Known differences
// of this player, allowed for: every tick lasts one frame longer than the
// tempo says, and every row time (a pattern delay repeats it) one more. A
// backward position jump ends a module that does not loop once its row has
// played (libxmp plays the row and loops; the comparison stops there).
#include <xmp.h>

#include <gtest/gtest.h>

#include "tests/sound/yss_fixtures.h"

namespace {

struct RowEntry {
  int order, row, ticks;
  long frames;
  bool operator==(const RowEntry& o) const { return order == o.order && row == o.row && ticks == o.ticks; }
};
std::ostream& operator<<(std::ostream& os, const RowEntry& e) {
  return os << e.order << ":" << e.row << " x" << e.ticks << " (" << e.frames << " frames)";
}

// A pattern delay shows as one long entry in one player and repeated
// entries in the other: merge neighbours of the same order and row.
std::vector<RowEntry> Merge(const std::vector<RowEntry>& rows) {
  std::vector<RowEntry> out;
  for (const RowEntry& e : rows) {
    if (!out.empty() && out.back().order == e.order && out.back().row == e.row) {
      out.back().ticks += e.ticks;
      out.back().frames += e.frames;
    } else {
      out.push_back(e);
    }
  }
  return out;
}

Bytes TestSong() {
  ModSample s;
  for (int i = 0; i < 400; ++i) s.data.push_back(int8_t((i * 13) % 200 - 100));
  ModBuilder b(4);
  b.sample(1, s).orders({0, 1, 2, 1});
  b.cell(0, 0, 0, 1, 428, 15, 4).cell(0, 0, 1, 1, 214);
  b.cell(0, 8, 0, 1, 320, 15, 150);  // tempo 150
  b.cell(0, 16, 2, 0, 0, 13, 0x08);  // break to row 8 of order 1
  b.cell(1, 8, 1, 0, 0, 14, 0x60);   // loop start
  b.cell(1, 10, 1, 0, 0, 14, 0x62);  // rows 8..10 three times
  b.cell(1, 12, 3, 1, 254, 14, 0xE1);  // pattern delay 1
  b.cell(1, 14, 0, 0, 0, 15, 3);
  b.cell(1, 20, 2, 0, 0, 11, 0x02);  // forward jump to order 2; on order 3 it jumps back
  b.cell(2, 0, 0, 1, 428, 15, 125);
  b.cell(2, 4, 0, 0, 0, 15, 6);
  b.cell(2, 6, 3, 0, 0, 13, 0x00);
  return b.build();
}

std::vector<RowEntry> OurRows(const Bytes& image) {
  yssMusic music;
  EXPECT_EQ(0, music.load(image.data(), uint32_t(image.size()), false));
  PullSpeaker s(44100, 16, true);
  EXPECT_EQ(0, s->playMusic(&music, YSS_FIRST_FREE));
  yssMusicChannel& ch = s.music();
  std::vector<RowEntry> rows;
  for (long frames = 0; ch.playing() && frames < 5000000; ++frames) {
    const bool rowTime = ch.tick() == ch.ticksPerRow();
    if (rowTime && ch.patternDelay() == 0) rows.push_back({int(ch.orderPosition()), int(ch.row()), 0, 0});
    const uint32_t tick = ch.tick();
    s.mix(1);
    if (!ch.playing()) {  // the song ended at this row time: no row was read
      if (rowTime && ch.patternDelay() == 0) rows.pop_back();
      break;
    }
    rows.back().frames++;
    if (rowTime || (ch.tick() != tick && ch.tick() != ch.ticksPerRow())) rows.back().ticks++;
  }
  return Merge(rows);
}

std::vector<RowEntry> XmpRows(const Bytes& image, size_t limit) {
  xmp_context ctx = xmp_create_context();
  std::vector<RowEntry> rows;
  if (xmp_load_module_from_memory(ctx, image.data(), long(image.size())) == 0) {
    xmp_start_player(ctx, 44100, 0);
    xmp_frame_info fi;
    while (rows.size() < limit + 2 && xmp_play_frame(ctx) == 0) {
      xmp_get_frame_info(ctx, &fi);
      if (fi.loop_count > 0) break;
      if (fi.frame == 0 || rows.empty()) rows.push_back({fi.pos, fi.row, 0, 0});
      rows.back().ticks++;
      rows.back().frames += fi.buffer_size / 4;
    }
    xmp_end_player(ctx);
    xmp_release_module(ctx);
  }
  xmp_free_context(ctx);
  return Merge(rows);
}

TEST(XmpComparison, SongStructureRowByRowAndFrameByFrame) {
  const Bytes song = TestSong();
  const std::vector<RowEntry> ours = OurRows(song);
  const std::vector<RowEntry> xmp = XmpRows(song, ours.size());
  ASSERT_GT(ours.size(), 40u);
  ASSERT_GE(xmp.size(), ours.size()) << "libxmp loops where this player ends";
  for (size_t i = 0; i < ours.size(); ++i) {
    ASSERT_EQ(xmp[i], ours[i]) << "entry " << i;
    // One frame more per tick, and per row time (at most one per tick).
    const long extra = ours[i].frames - xmp[i].frames;
    EXPECT_GE(extra, ours[i].ticks + 1) << ours[i];
    EXPECT_LE(extra, 2 * ours[i].ticks) << ours[i];
  }
  // The backward jump of order 3 row 20 ends this player's song after that
  // row, which plays whole as in libxmp (the loop above compared it too).
  EXPECT_EQ(3, ours.back().order);
  EXPECT_EQ(20, ours.back().row);
  EXPECT_EQ(3, xmp[ours.size() - 1].order);
  EXPECT_EQ(20, xmp[ours.size() - 1].row);
}

}  // namespace
