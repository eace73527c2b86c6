// Google Benchmark of the library's exported functions, of the bare system
// calls beneath them, and of its natives called with the real JNIEnv of an
// embedded JVM beside the floor's natives.  Every benchmark reports its heap
// allocations per call ("allocs"), counted on the calling thread by the
// binary's own malloc.
//
//   ventrix_gbench [google benchmark flags]     (the locale comes from LC_ALL)

#include "alloc_counter.hpp"
#include "com_kel_io_file_UnixVentrix.h"
#include "ventrix.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <langinfo.h>
#include <locale.h>
#include <mntent.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>


namespace {

// ---- Fixtures -------------------------------------------------------------------

struct Fixture {
    // The temporary directory that holds the paths below. All these strings are empty until
    // make_fixtures has run.
    std::string dir;
    std::string probe;     // a regular file, mode 04754
    std::string changed;   // the file the mode changes work on
    std::string owned;     // the file the ownership changes work on
    std::string link;      // a symbolic link to probe
    std::string made;      // where the create/delete pair makes its link
    std::string non_ascii; // a path with é, as UTF-8
    std::string user;      // the names of our own user and group
    std::string group;
};

// The BENCHMARK_CAPTURE registrations below take addresses of its members during static
// initialization, before main fills them, so it must stay an object with a fixed address.
Fixture fixture;

// The mode is set by chmod because the one given to open is cut by the umask: under umask 027,
// asking open for 04754 would leave 04750. Any failure ends the process with status 2, as no
// benchmark makes sense without its files.
void make_file(const std::string &path, mode_t mode) {
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    if (fd < 0 || close(fd) != 0 || chmod(path.c_str(), mode) != 0) {
        perror(path.c_str());
        exit(2);
    }
}

void make_fixtures() {
    // A writable array, not a pointer to a literal, because mkdtemp replaces the six X in place.
    char pattern[] = "/tmp/ventrix-gbench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        perror("mkdtemp");
        exit(2);
    }
    fixture.dir = pattern;
    fixture.probe = fixture.dir + "/probe";
    fixture.changed = fixture.dir + "/changed";
    fixture.owned = fixture.dir + "/owned";
    fixture.link = fixture.dir + "/link";
    fixture.made = fixture.dir + "/made";
    // Serves the conversion benchmarks as text alone, so no file is made under it. A hex escape
    // swallows every hex digit that follows, so a letter from a to f directly after \xA9 would
    // need the literal split.
    fixture.non_ascii = fixture.dir + "/caf\xC3\xA9-r\xC3\xA9sum\xC3\xA9";
    make_file(fixture.probe, 04754);
    make_file(fixture.changed, 0644);
    make_file(fixture.owned, 0644);
    if (symlink(fixture.probe.c_str(), fixture.link.c_str()) != 0) {
        perror("symlink");
        exit(2);
    }
    const struct passwd *user = getpwuid(geteuid());
    const struct group *group = getgrgid(getegid());
    // An id without a database entry becomes its decimal text, so 1000 gives "1000".
    fixture.user = user != nullptr ? user->pw_name : std::to_string(geteuid());
    fixture.group = group != nullptr ? group->gr_name : std::to_string(getegid());
}

void remove_fixtures() {
    // made is on the list in case a run ended with the link still there; an unlink that fails on a
    // missing path is ignored. rmdir works only on an empty directory, so any new fixture file
    // must be added here.
    for (const std::string *path : {&fixture.probe, &fixture.changed, &fixture.owned, &fixture.link, &fixture.made}) {
        unlink(path->c_str());
    }
    rmdir(fixture.dir.c_str());
}

// ---- Counting ----------------------------------------------------------------------

template <typename F>
void counted(benchmark::State &state, F &&call) {
    // The tallies span the whole loop, so whatever the benchmark library allocates on this thread
    // as the loop starts or ends counts as well. Work done on other threads does not.
    bench::start_counting();
    for (auto _ : state) call();
    // Counting ends before the result is stored, because inserting into the counters map
    // allocates.
    const long allocations = bench::stop_counting();
    // kAvgIterations divides the total by the iteration count: 3000 allocations over 1000
    // iterations are reported as 3.
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

// ---- Exported functions ---------------------------------------------------------------

void BM_isFlagSet(benchmark::State &state) {
    mode_t mode = 0104755;
    int flag = S_IRGRP;
    counted(state, [&] {
        // Hiding both inputs from the optimizer keeps it from treating them as known constants and
        // working out the answer ahead of the loop.
        benchmark::DoNotOptimize(mode);
        benchmark::DoNotOptimize(flag);
        benchmark::DoNotOptimize(Ventrix_isFlagSet(mode, flag));
    });
}
BENCHMARK(BM_isFlagSet);

void BM_trace_off_log(benchmark::State &state) {
    const char *path = fixture.probe.c_str();
    counted(state, [&] {
        benchmark::DoNotOptimize(path);
        Ventrix_log("STATing file: [%s]\n", path);
    });
}
BENCHMARK(BM_trace_off_log);

void BM_trace_off_entry_exit(benchmark::State &state) {
    // The row shows the price of silent tracing only when both switches that main reports under
    // "trace" are off; check that context line before comparing results.
    counted(state, [&] {
        Ventrix_log_entry("Java_com_kel_io_file_UnixVentrix_getUserPermissions");
        Ventrix_log_exit("Java_com_kel_io_file_UnixVentrix_getUserPermissions");
    });
}
BENCHMARK(BM_trace_off_entry_exit);

// Takes a pointer to the string because registration happens while it is still empty; c_str() is
// read only when the benchmark runs, after make_fixtures.
void BM_FromUTF8(benchmark::State &state, const std::string *text) {
    char out[NATIVE_PATH_SIZE];
    counted(state, [&] { benchmark::DoNotOptimize(Ventrix_stringConverterFromUTF8(out, text->c_str(), NATIVE_PATH_SIZE)); });
}
BENCHMARK_CAPTURE(BM_FromUTF8, ascii_path, &fixture.probe);
BENCHMARK_CAPTURE(BM_FromUTF8, non_ascii_path, &fixture.non_ascii);

void BM_ToUTF8(benchmark::State &state, const std::string *text) {
    char out[NATIVE_PATH_SIZE];
    counted(state, [&] { benchmark::DoNotOptimize(Ventrix_stringConverterToUTF8(out, text->c_str(), NATIVE_PATH_SIZE)); });
}
BENCHMARK_CAPTURE(BM_ToUTF8, ascii_path, &fixture.probe);
BENCHMARK_CAPTURE(BM_ToUTF8, non_ascii_path, &fixture.non_ascii);

// One iconv round whatever the locale: the price of the conversion handle.
void BM_stringConverter_utf8_to_latin1(benchmark::State &state) {
    char out[NATIVE_PATH_SIZE];
    counted(state, [&] {
        benchmark::DoNotOptimize(
            Ventrix_stringConverter(out, fixture.probe.c_str(), NATIVE_PATH_SIZE, "UTF-8", "ISO-8859-1"));
    });
}
BENCHMARK(BM_stringConverter_utf8_to_latin1);

void BM_setUserPermissions_mode(benchmark::State &state) {
    mode_t mode = 0644;
    // Each call asks for a different triplet than the one before it. One iteration is therefore
    // two calls, and the reported time is for the pair.
    counted(state, [&] {
        UnixVentrix_setUserPermissions(&mode, 5);
        UnixVentrix_setUserPermissions(&mode, 6);
        benchmark::DoNotOptimize(mode);
    });
}
BENCHMARK(BM_setUserPermissions_mode);

void BM_getMountList(benchmark::State &state) {
    counted(state, [&] {
        int kind = 0;
        char **list = UnixVentrix_getMountList(&kind);
        benchmark::DoNotOptimize(list);
        // Freed inside the timed loop, so the row includes the release and memory does not pile up
        // over the iterations.
        UnixVentrix_freeMountList(list);
    });
}
BENCHMARK(BM_getMountList);

void BM_getFreeSpace(benchmark::State &state) {
    counted(state, [&] {
        int kind = 0, error = 0;
        benchmark::DoNotOptimize(UnixVentrix_getFreeSpace(fixture.probe.c_str(), &kind, &error));
    });
}
BENCHMARK(BM_getFreeSpace);

void BM_getFileSystemSize(benchmark::State &state) {
    counted(state, [&] {
        int kind = 0, error = 0;
        benchmark::DoNotOptimize(UnixVentrix_getFileSystemSize(fixture.probe.c_str(), &kind, &error));
    });
}
BENCHMARK(BM_getFileSystemSize);

// ---- The bare system calls --------------------------------------------------------------

void BM_sys_lstat(benchmark::State &state) {
    struct stat status;
    counted(state, [&] { benchmark::DoNotOptimize(lstat(fixture.probe.c_str(), &status)); });
}
BENCHMARK(BM_sys_lstat);

void BM_sys_chmod(benchmark::State &state) {
    // The file already has mode 0644, so the bits stay the same from one iteration to the next
    // while the system call is still made.
    counted(state, [&] { benchmark::DoNotOptimize(chmod(fixture.changed.c_str(), 0644)); });
}
BENCHMARK(BM_sys_chmod);

// The no-follow change as one system call (Linux 6.6 and later).
void BM_sys_fchmodat2_nofollow(benchmark::State &state) {
#ifdef __x86_64__
    constexpr long FCHMODAT2 = 452;
    // Tried once outside the timed loop: a kernel without the call fails here and the row is
    // skipped, instead of timing a failing call.
    if (syscall(FCHMODAT2, AT_FDCWD, fixture.changed.c_str(), 0644, AT_SYMLINK_NOFOLLOW) != 0) {
        return state.SkipWithError("fchmodat2 unavailable");
    }
    counted(state, [&] {
        benchmark::DoNotOptimize(syscall(FCHMODAT2, AT_FDCWD, fixture.changed.c_str(), 0644, AT_SYMLINK_NOFOLLOW));
    });
#else
    state.SkipWithError("fchmodat2 number unknown here");
#endif
}
BENCHMARK(BM_sys_fchmodat2_nofollow);

// What the C library makes of a no-follow change where it cannot use fchmodat2.
void BM_sys_glibc_fchmodat_nofollow(benchmark::State &state) {
    counted(state, [&] {
        benchmark::DoNotOptimize(fchmodat(AT_FDCWD, fixture.changed.c_str(), 0644, AT_SYMLINK_NOFOLLOW));
    });
}
BENCHMARK(BM_sys_glibc_fchmodat_nofollow);

void BM_sys_statfs_geteuid(benchmark::State &state) {
    struct statfs figures;
    counted(state, [&] {
        // The floor's space() asks for geteuid only when the free and available counts differ;
        // here both calls are made every time, so this row can hold one call more.
        benchmark::DoNotOptimize(statfs(fixture.probe.c_str(), &figures));
        benchmark::DoNotOptimize(geteuid());
    });
}
BENCHMARK(BM_sys_statfs_geteuid);

void BM_sys_mount_table_read(benchmark::State &state) {
    counted(state, [&] {
        // Each iteration opens, parses and closes the table, so the stream's own allocations show
        // up in "allocs". getmntent_r keeps an entry's strings in line, which the next entry
        // overwrites; only the number of entries is used.
        FILE *table = setmntent("/proc/self/mounts", "r");
        struct mntent entry;
        char line[4096];
        int n = 0;
        while (table != nullptr && getmntent_r(table, &entry, line, sizeof line) != nullptr) ++n;
        if (table != nullptr) endmntent(table);
        benchmark::DoNotOptimize(n);
    });
}
BENCHMARK(BM_sys_mount_table_read);

// ---- Natives with a real JNIEnv, beside the floor ---------------------------------------------

JNIEnv *env = nullptr;
// Stays null if dlopen fails; floor_symbol then answers null and the floor rows are skipped while
// the library rows still run.
void *floor_library = nullptr;

// Makes a global reference, which stays valid whatever local frames are pushed and popped, and
// drops the local one. The references are kept until the process ends. Like everything that uses
// env, it must run on the thread that created the JVM, since a JNIEnv belongs to one thread;
// native benchmarks must not be given more threads.
jstring global_string(const std::string &text) {
    jstring local = env->NewStringUTF(text.c_str());
    auto global = static_cast<jstring>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    return global;
}

// Filled by position from a braced list in main, so the order of the members must match that list;
// all are jstring, and the compiler would not notice a swap.
struct Strings {
    jstring probe, changed, owned, link, made, user, group;
};
Strings strings;

// One native under a name: calls the function at the address with its arguments.
struct Native {
    const char *name;
    void *library;
    // Receives the function's address on each call, so one closure with one set of arguments
    // serves both the floor and the library.
    std::function<void(void *)> call;
};

// Binds arguments now and takes the function's address later. A is deduced from the arguments and
// becomes the parameter list of the cast: caller<void>(s.changed, jint{6}) calls a void (JNIEnv *,
// jclass, jstring, jint). Nothing checks this against the real function, so R and each argument
// need the exact JNI types.
template <typename R, typename... A>
std::function<void(void *)> caller(A... args) {
    return [=](void *function) {
        using Function = R (*)(JNIEnv *, jclass, A...);
        // env is a global and so is read at call time, not captured. The class argument is null,
        // which suits only natives that do not use it.
        reinterpret_cast<Function>(function)(env, nullptr, args...);
    };
}

// function is null only for a floor native the floor library does not have.
void run_native(benchmark::State &state, void *function, const std::function<void(void *)> &call) {
    if (function == nullptr) return state.SkipWithError("no floor");
    counted(state, [&] {
        // Natives called from C++ have no return to Java that would release their local
        // references; without a frame, the strings returned by getFileOwner would pile up for the
        // whole run. Floor and library rows pay for the frame alike.
        env->PushLocalFrame(32);
        call(function);
        // A pending exception forbids most further JNI calls, so it is printed and cleared before
        // the next iteration.
        if (env->ExceptionCheck()) {
            env->ExceptionDescribe();
            env->ExceptionClear();
        }
        // Null because no reference has to outlive the frame; the native's result is dropped with
        // the rest.
        env->PopLocalFrame(nullptr);
    });
}

// Looks up a floor native by its JNI export name, so "getFileOwner" finds
// Java_com_kel_io_file_bench_Floor_getFileOwner. Null means no library or no such symbol, which
// callers turn into a skipped row.
void *floor_symbol(const char *name) {
    const std::string symbol = std::string("Java_com_kel_io_file_bench_Floor_") + name;
    return floor_library != nullptr ? dlsym(floor_library, symbol.c_str()) : nullptr;
}

// Takes the address at link time, so a misspelt library native breaks the build, whereas a
// misspelt floor name only skips its row at run time.
#define LIBRARY(name) reinterpret_cast<void *>(&Java_com_kel_io_file_UnixVentrix_##name)

// Needs strings and floor_library set beforehand, because the closures copy the references and the
// floor addresses are looked up here. The benchmarks themselves run later, from main.
void register_natives() {
    const Strings &s = strings;
    std::vector<Native> natives = {
        {"getUserPermissions", LIBRARY(getUserPermissions), caller<jint>(s.probe)},
        {"getGroupPermissions", LIBRARY(getGroupPermissions), caller<jint>(s.probe)},
        {"getWorldPermissions", LIBRARY(getWorldPermissions), caller<jint>(s.probe)},
        {"isSetUIDBit", LIBRARY(isSetUIDBit), caller<jint>(s.probe)},
        {"isSetGIDBit", LIBRARY(isSetGIDBit), caller<jint>(s.probe)},
        {"isSetStickyBit", LIBRARY(isSetStickyBit), caller<jint>(s.probe)},
        {"setUserPermissions", LIBRARY(setUserPermissions), caller<void>(s.changed, jint{6})},
        {"setGroupPermissions", LIBRARY(setGroupPermissions), caller<void>(s.changed, jint{4})},
        {"setWorldPermissions", LIBRARY(setWorldPermissions), caller<void>(s.changed, jint{4})},
        {"setPermissions", LIBRARY(setPermissions), caller<void>(s.changed, jint{6}, jint{4}, jint{4})},
        {"setUIDBit", LIBRARY(setUIDBit), caller<void>(s.changed, jint{0})},
        {"setGIDBit", LIBRARY(setGIDBit), caller<void>(s.changed, jint{0})},
        {"setStickyBit", LIBRARY(setStickyBit), caller<void>(s.changed, jint{0})},
        {"getFileOwner", LIBRARY(getFileOwner), caller<jstring>(s.probe)},
        {"getFileGroup", LIBRARY(getFileGroup), caller<jstring>(s.probe)},
        {"setFileOwner", LIBRARY(setFileOwner), caller<void>(s.owned, s.user)},
        {"setFileGroup", LIBRARY(setFileGroup), caller<void>(s.owned, s.group)},
        {"isSymLink", LIBRARY(isSymLink), caller<jint>(s.link)},
        {"getSymLinkValue", LIBRARY(getSymLinkValue), caller<jstring>(s.link)},
        {"getMountedFileSystems", LIBRARY(getMountedFileSystems), caller<jobjectArray>()},
        {"getFreeSpace", LIBRARY(getFreeSpace), caller<jlong>(s.probe)},
        {"getFileSystemSize", LIBRARY(getFileSystemSize), caller<jlong>(s.probe)},
    };
    // The JNI string functions alone, for scale: a path taken into the stack
    // with GetStringUTFRegion (the floor's way), or with GetStringUTFChars.
    benchmark::RegisterBenchmark("native/crossing/GetStringUTFRegion", [](benchmark::State &state) {
        run_native(state, floor_symbol("crossingRegion"), caller<jint>(strings.probe));
    });
    benchmark::RegisterBenchmark("native/crossing/GetStringUTFChars", [](benchmark::State &state) {
        run_native(state, floor_symbol("crossingChars"), caller<jint>(strings.probe));
    });
    for (const Native &native : natives) {
        void *floor = floor_symbol(native.name);
        // Copied into locals for the lambdas to capture by value: natives is gone when this
        // function returns, long before the benchmarks run.
        const std::function<void(void *)> call = native.call;
        void *library = native.library;
        benchmark::RegisterBenchmark((std::string("native/") + native.name + "/floor").c_str(),
                                     [floor, call](benchmark::State &state) { run_native(state, floor, call); });
        benchmark::RegisterBenchmark((std::string("native/") + native.name + "/library").c_str(),
                                     [library, call](benchmark::State &state) { run_native(state, library, call); });
    }
    // The mount list again, with the bytes each call allocates: what the
    // scale run of scripts/bench.sh reads, in a namespace of many mounts.
    for (const auto &variant : {std::make_pair("floor", floor_symbol("getMountedFileSystems")),
                                std::make_pair("library", LIBRARY(getMountedFileSystems))}) {
        void *function = variant.second;
        benchmark::RegisterBenchmark((std::string("mounts/getMountedFileSystems/") + variant.first).c_str(),
                                     [function](benchmark::State &state) {
                                         // Tested here as well as in run_native, since a skipped
                                         // row would otherwise go on to report the byte total left
                                         // by an earlier benchmark.
                                         if (function == nullptr) return state.SkipWithError("no floor");
                                         run_native(state, function, caller<jobjectArray>());
                                         // stop_counting leaves the byte total in place, so it
                                         // still describes the run that has just ended; it must be
                                         // read before anything starts counting again.
                                         state.counters["bytes"] = benchmark::Counter(
                                             static_cast<double>(bench::counted_bytes()),
                                             benchmark::Counter::kAvgIterations);
                                     });
    }
    // A link made and removed again: the two natives as a pair.
    struct Pair {
        void *create, *remove;
    };
    const Pair floor_pair = {floor_symbol("createSymLink"), floor_symbol("symlinkDelete")};
    const Pair library_pair = {LIBRARY(createSymLink), LIBRARY(symlinkDelete)};
    for (const auto &variant : {std::make_pair("floor", floor_pair), std::make_pair("library", library_pair)}) {
        const Pair pair = variant.second;
        benchmark::RegisterBenchmark((std::string("native/createSymLink+symlinkDelete/") + variant.first).c_str(),
                                     [pair](benchmark::State &state) {
                                         // Both halves are required: without the removal, the
                                         // second iteration would find the link already there and
                                         // creating it would fail.
                                         if (pair.create == nullptr || pair.remove == nullptr) {
                                             return state.SkipWithError("no floor");
                                         }
                                         // The link comes first and its target second, the order
                                         // the floor's createSymLink takes them in.
                                         const auto create = caller<void>(strings.made, strings.probe);
                                         const auto remove = caller<void>(strings.made);
                                         // One frame and one count cover both calls, so time and
                                         // "allocs" are for a link made and removed, not for a
                                         // single native.
                                         counted(state, [&] {
                                             env->PushLocalFrame(8);
                                             create(pair.create);
                                             remove(pair.remove);
                                             env->PopLocalFrame(nullptr);
                                         });
                                     });
    }
}

bool start_jvm() {
    // Must outlive JNI_CreateJavaVM, because the first option points into this string's buffer.
    const std::string class_path = std::string("-Djava.class.path=") + VENTRIX_JAR;
    JavaVMOption options[] = {
        {const_cast<char *>(class_path.c_str()), nullptr},
        {const_cast<char *>("-Xrs"), nullptr},
        {const_cast<char *>("-XX:+UseSerialGC"), nullptr},
        {const_cast<char *>("-Xmx128m"), nullptr},
    };
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = sizeof options / sizeof options[0];
    args.options = options;
    JavaVM *vm = nullptr;
    // Success also attaches this thread and fills env for it. The vm pointer is dropped because
    // nothing here detaches or destroys the JVM.
    return JNI_CreateJavaVM(&vm, reinterpret_cast<void **>(&env), &args) == JNI_OK;
}

}  // namespace

// The order matters: the locale is set before the codeset is reported, the fixtures exist before
// their paths become Java strings, and the natives are registered before the run. Without a JVM
// the exported functions and bare system calls are still measured.
int main(int argc, char **argv) {
    setlocale(LC_ALL, "");
    make_fixtures();
    benchmark::Initialize(&argc, argv);
    // Initialize takes out the flags it knows, so whatever remains is a mistake and stops the run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Ventrix_log_init_dbg();
    benchmark::AddCustomContext("codeset", nl_langinfo(CODESET));
    benchmark::AddCustomContext("trace", Ventrix_log_is_dbg_enabled() || Ventrix_log_is_entryexit_enabled() ? "on" : "off");

    if (!start_jvm()) {
        fprintf(stderr, "gbench: cannot create the JVM; natives not measured\n");
    } else {
        // The JVM sets the locale from the environment itself; the natives see what Java would.
        const char *floor_path = getenv("VENTRIX_BENCH_FLOOR");
        // The environment variable overrides the path built in. RTLD_NOW binds the library's
        // function references at load, so no timed call pays for lazy binding.
        floor_library = dlopen(floor_path != nullptr ? floor_path : VENTRIX_FLOOR_LIBRARY, RTLD_NOW);
        if (floor_library == nullptr) fprintf(stderr, "gbench: %s\n", dlerror());
        strings = {global_string(fixture.probe), global_string(fixture.changed), global_string(fixture.owned),
                   global_string(fixture.link),  global_string(fixture.made),    global_string(fixture.user),
                   global_string(fixture.group)};
        register_natives();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    remove_fixtures();
    // The JVM is left to the exit: destroying it waits for its threads.
    fflush(stdout);
    // Skips exit handlers and static destructors, and does not flush stdio, which is why stdout is
    // flushed just before. The status is 0 even when rows were skipped.
    _exit(0);
}
