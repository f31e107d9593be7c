// A qemu-user plugin that counts the guest instructions a program executes
// between its markers InsnBegin and InsnEnd, for count_insns.py: the same
// count as the exec log gives (every translation block runs whole; the
// markers' own blocks are not counted), at the emulator's own speed, so that
// thousands of marked frames can be counted in one run.
//
//   qemu-arm -plugin insn_plugin.so,begin=0xADDR,end=0xADDR,out=FILE[,profile=1] PROGRAM
//
// begin and end are the markers' addresses (from nm); each marked job writes
// one line "count N" to FILE. With profile=1 each job is followed by lines
// "block ADDRESS INSTRUCTIONS" (the instructions run in each block of the
// job), for a profile by function.
//
// Built for the host (scripts/bench) against qemu's plugin interface of
// version 1, declared here: the header is not packaged with qemu-user.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

extern "C" {
typedef uint64_t qemu_plugin_id_t;
struct qemu_plugin_tb;
typedef struct qemu_info_t {
  const char* target_name;
  struct {
    int min;
    int cur;
  } version;
  bool system_emulation;
  union {
    struct {
      int smp_vcpus;
      int max_vcpus;
    } system;
  };
} qemu_info_t;
enum qemu_plugin_cb_flags { QEMU_PLUGIN_CB_NO_REGS, QEMU_PLUGIN_CB_R_REGS, QEMU_PLUGIN_CB_RW_REGS };
enum qemu_plugin_op { QEMU_PLUGIN_INLINE_ADD_U64 };
typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb* tb);
typedef void (*qemu_plugin_vcpu_udata_cb_t)(unsigned int vcpu_index, void* userdata);
typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void* userdata);
void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
void qemu_plugin_register_vcpu_tb_exec_cb(struct qemu_plugin_tb* tb, qemu_plugin_vcpu_udata_cb_t cb,
                                          enum qemu_plugin_cb_flags flags, void* userdata);
void qemu_plugin_register_vcpu_tb_exec_inline(struct qemu_plugin_tb* tb, enum qemu_plugin_op op, void* ptr,
                                              uint64_t imm);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb* tb);
uint64_t qemu_plugin_tb_vaddr(const struct qemu_plugin_tb* tb);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void* userdata);

extern __attribute__((visibility("default"))) const int qemu_plugin_version = 1;
__attribute__((visibility("default"))) int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t* info,
                                                               int argc, char** argv);
}

namespace {

uint64_t gBegin = 0, gEnd = 0;
bool gProfile = false;
FILE* gOut = nullptr;
// The guest is one thread where it matters (the benchmarks'); the lock keeps
// a second thread's blocks from tearing the tallies all the same.
std::mutex gLock;
uint64_t gTotal = 0;  // instructions of every unmarked block run so far
uint64_t gStart = 0;
bool gRunning = false;

// Profile: instructions per block address within the current job.
struct Block {
  uint64_t address;
  uint64_t length;
};
std::map<uint64_t, uint64_t>& Tally() {
  static std::map<uint64_t, uint64_t> tally;
  return tally;
}

void OnBegin(unsigned int, void*) {
  std::lock_guard<std::mutex> hold(gLock);
  gStart = gTotal;
  gRunning = true;
  Tally().clear();
}

void OnEnd(unsigned int, void*) {
  std::lock_guard<std::mutex> hold(gLock);
  if (!gRunning) return;
  gRunning = false;
  std::fprintf(gOut, "count %" PRIu64 "\n", gTotal - gStart);
  if (gProfile)
    for (const auto& b : Tally()) std::fprintf(gOut, "block 0x%" PRIx64 " %" PRIu64 "\n", b.first, b.second);
  std::fflush(gOut);
}

void OnBlock(unsigned int, void* data) {
  const Block* b = static_cast<const Block*>(data);
  std::lock_guard<std::mutex> hold(gLock);
  gTotal += b->length;
  if (gRunning) Tally()[b->address] += b->length;
}

void OnTranslate(qemu_plugin_id_t, struct qemu_plugin_tb* tb) {
  const uint64_t address = qemu_plugin_tb_vaddr(tb);
  if (address == gBegin) {
    qemu_plugin_register_vcpu_tb_exec_cb(tb, OnBegin, QEMU_PLUGIN_CB_NO_REGS, nullptr);
    return;
  }
  if (address == gEnd) {
    qemu_plugin_register_vcpu_tb_exec_cb(tb, OnEnd, QEMU_PLUGIN_CB_NO_REGS, nullptr);
    return;
  }
  const uint64_t length = qemu_plugin_tb_n_insns(tb);
  if (gProfile) {
    // Kept for the life of the run: the translated block may run again.
    Block* b = new Block{address, length};
    qemu_plugin_register_vcpu_tb_exec_cb(tb, OnBlock, QEMU_PLUGIN_CB_NO_REGS, b);
  } else {
    qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &gTotal, length);
  }
}

void OnExit(qemu_plugin_id_t, void*) {
  if (gOut != nullptr) std::fclose(gOut);
  gOut = nullptr;
}

}  // namespace

int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t*, int argc, char** argv) {
  const char* out = nullptr;
  for (int i = 0; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strncmp(a, "begin=", 6) == 0) gBegin = std::strtoull(a + 6, nullptr, 0);
    else if (std::strncmp(a, "end=", 4) == 0) gEnd = std::strtoull(a + 4, nullptr, 0);
    else if (std::strncmp(a, "out=", 4) == 0) out = a + 4;
    else if (std::strcmp(a, "profile=1") == 0) gProfile = true;
  }
  if (gBegin == 0 || gEnd == 0 || out == nullptr) {
    std::fprintf(stderr, "insn_plugin: begin=, end= and out= are needed\n");
    return -1;
  }
  gOut = std::fopen(out, "w");
  if (gOut == nullptr) {
    std::fprintf(stderr, "insn_plugin: %s does not open\n", out);
    return -1;
  }
  qemu_plugin_register_vcpu_tb_trans_cb(id, OnTranslate);
  qemu_plugin_register_atexit_cb(id, OnExit, nullptr);
  return 0;
}
