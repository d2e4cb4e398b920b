/* A qemu-user plugin that counts the guest instructions executed between
 * marks that the program under it makes (bench/phase_marks.h), for
 * bench/page-turn-qemu:
 *
 *   qemu-arm -L SYSROOT -plugin ./libqemu_insn_count.so,out=FILE program ...
 *
 * A mark is the system call write(-1, NULL, PHASE_MARK_TAG | n), which fails
 * and changes nothing. At exit FILE gets one line per mark, in order:
 *   mark <n> <guest instructions executed before it>
 * and a last line "total <instructions>".
 *
 * Each translation block adds its instruction count to one counter as it
 * starts (an inline operation, no call); a block ends at a system call, so
 * the count at a mark holds every instruction up to it. Debian's qemu-user
 * ships no plugin header: the few declarations used are those of the
 * documented plugin API, version 1 (qemu 4.2 to 8.1). */
#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef uint64_t qemu_plugin_id_t;
typedef struct qemu_info_t qemu_info_t;
struct qemu_plugin_tb;
enum qemu_plugin_op { QEMU_PLUGIN_INLINE_ADD_U64 };

typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb *tb);
typedef void (*qemu_plugin_vcpu_syscall_cb_t)(qemu_plugin_id_t id, unsigned int vcpu_index,
                                              int64_t num, uint64_t a1, uint64_t a2, uint64_t a3,
                                              uint64_t a4, uint64_t a5, uint64_t a6, uint64_t a7,
                                              uint64_t a8);
typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void *userdata);

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb *tb);
void qemu_plugin_register_vcpu_tb_exec_inline(struct qemu_plugin_tb *tb, enum qemu_plugin_op op,
                                              void *ptr, uint64_t imm);
void qemu_plugin_register_vcpu_syscall_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_syscall_cb_t cb);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void *userdata);

#define PLUGIN_EXPORT __attribute__((visibility("default")))
PLUGIN_EXPORT int qemu_plugin_version = 1;

/* Must match bench/phase_marks.h. */
#define PHASE_MARK_TAG 0x4C540000u
#define PHASE_MARK_MASK 0xFFFF0000u
#define MAX_MARKS 64

static uint64_t executed;
static unsigned mark_count;
static struct {
    unsigned phase;
    uint64_t executed;
} marks[MAX_MARKS];
static FILE *out;

static void on_translate(qemu_plugin_id_t id, struct qemu_plugin_tb *tb) {
    (void)id;
    qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &executed,
                                             qemu_plugin_tb_n_insns(tb));
}

/* A 32-bit guest's -1 may come zero-extended. */
static int is_minus_one(uint64_t value) {
    return value == UINT64_MAX || value == UINT32_MAX;
}

static void on_syscall(qemu_plugin_id_t id, unsigned int vcpu, int64_t num, uint64_t a1,
                       uint64_t a2, uint64_t a3, uint64_t a4, uint64_t a5, uint64_t a6, uint64_t a7,
                       uint64_t a8) {
    (void)id, (void)vcpu, (void)num, (void)a4, (void)a5, (void)a6, (void)a7, (void)a8;
    if (!is_minus_one(a1) || a2 != 0 || (a3 & PHASE_MARK_MASK) != PHASE_MARK_TAG)
        return;
    if (mark_count < MAX_MARKS) {
        marks[mark_count].phase = (unsigned)(a3 & ~PHASE_MARK_MASK);
        marks[mark_count].executed = executed;
        mark_count++;
    }
}

static void on_guest_exit(qemu_plugin_id_t id, void *userdata) {
    (void)id, (void)userdata;
    for (unsigned i = 0; i < mark_count; i++)
        fprintf(out, "mark %u %" PRIu64 "\n", marks[i].phase, marks[i].executed);
    fprintf(out, "total %" PRIu64 "\n", executed);
    fclose(out);
}

PLUGIN_EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *info, int argc,
                                      char **argv) {
    (void)info;
    const char *path = NULL;
    for (int i = 0; i < argc; i++)
        if (strncmp(argv[i], "out=", 4) == 0)
            path = argv[i] + 4;
    out = path ? fopen(path, "w") : NULL;
    if (out == NULL) {
        fprintf(stderr, "qemu_insn_count: give out=FILE, a file that can be written\n");
        return -1;
    }
    qemu_plugin_register_vcpu_tb_trans_cb(id, on_translate);
    qemu_plugin_register_vcpu_syscall_cb(id, on_syscall);
    qemu_plugin_register_atexit_cb(id, on_guest_exit, NULL);
    return 0;
}
