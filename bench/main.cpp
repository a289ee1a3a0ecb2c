// qev-bench [--size MB] [--shape numbers|records|strings] [--op NAME]
//           [--repeat N] [--checked] [--module PATH] [--threads]
//           [--csv FILE]
//
// Loads the utilities module into the reference host and measures, for each
// shape of document, our operations through the published procedures side
// by side with the JSON libraries' counterparts, in one process run, and
// prints one table per shape. Every operation checks its result; a wrong
// answer stops the run with exit status 1.
//
// With --op, only that operation of ours runs, N times (--repeat), without
// the peers: the mode to run under `perf record -g` or callgrind.
//
// With --threads, the scaling table instead (threads.h): our operations on
// 1, 2, 4, 8, ... threads at once (--op: only that one). --csv writes every
// figure of either table to FILE as well.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "document.h"
#include "measure.h"
#include "module_client.h"
#include "ours.h"
#include "peers.h"
#include "qevhost/broker.h"
#include "report.h"
#include "threads.h"

namespace bench {
namespace {

struct Options {
  double size_mb = 10.0;
  bool size_given = false;
  bool threads = false;
  std::string csv;  // empty: none
  std::vector<Shape> shapes = {Shape::kNumbers, Shape::kRecords,
                               Shape::kStrings};
  std::string op;  // empty: every operation, with the peers
  int repeat = 5;
  bool checked = false;
  std::string module = QEV_BENCH_MODULE_PATH;
};

void Usage(std::FILE* out) {
  std::fprintf(out,
               "usage: qev-bench [--size MB] [--shape numbers|records|strings]"
               " [--op NAME] [--repeat N] [--checked] [--module PATH]\n"
               "                 [--threads] [--csv FILE]\n"
               "  --size MB    JSON bytes of each document, in millions "
               "(default 10)\n"
               "  --shape S    one shape only (default: all three)\n"
               "  --op NAME    only that operation of ours, --repeat times, "
               "no peers\n"
               "               (Build, CreateFromText, Serialize, "
               "Deserialize, Validate,\n"
               "               Clone, IsEqual, Release, host-floor, "
               "to-chars-floor;\n"
               "               with --threads also shared-dictionary)\n"
               "  --repeat N   repetitions; the tables keep the best "
               "(default 5)\n"
               "  --checked    run on the checked host (dead-handle "
               "detection, counters)\n"
               "  --module P   the module to load (default: the one built "
               "with this program)\n"
               "  --threads    the scaling table: 1, 2, 4, ... threads, each on "
               "a document of\n"
               "               its own of --size MB (default 0.2)\n"
               "  --csv FILE   also write every figure to FILE as CSV\n");
}

// The names --op takes, as the tables show them.
const char* const kOperationNames[] = {
    "Build", "CreateFromText", "Serialize", "Deserialize", "Validate",
    "Clone", "IsEqual",        "Release",   "host floor",  "to_chars floor",
    "shared dictionary"};

bool KnownOperation(const std::string& name) {
  for (const char* known : kOperationNames) {
    if (NormalizedName(known) == NormalizedName(name)) return true;
  }
  return false;
}

bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--size" && has_value) {
      options->size_mb = std::atof(argv[++i]);
      options->size_given = true;
      if (!(options->size_mb > 0)) return false;
    } else if (arg == "--threads") {
      options->threads = true;
    } else if (arg == "--csv" && has_value) {
      options->csv = argv[++i];
    } else if (arg == "--shape" && has_value) {
      Shape shape;
      if (!ParseShape(argv[++i], &shape)) return false;
      options->shapes = {shape};
    } else if (arg == "--op" && has_value) {
      options->op = argv[++i];
      if (!KnownOperation(options->op)) {
        std::fprintf(stderr, "no operation named %s\n", options->op.c_str());
        return false;
      }
    } else if (arg == "--repeat" && has_value) {
      options->repeat = std::atoi(argv[++i]);
      if (options->repeat < 1) return false;
    } else if (arg == "--checked") {
      options->checked = true;
    } else if (arg == "--module" && has_value) {
      options->module = argv[++i];
    } else {
      return false;
    }
  }
  return true;
}

// Runs one operation of ours `repeat` times and prints each time.
bool Profile(const ShapeInput& input, std::vector<Entry>& ours,
             const Options& options) {
  for (Entry& entry : ours) {
    if (NormalizedName(entry.operation) != NormalizedName(options.op)) continue;
    std::printf("%s %s:", ShapeName(input.shape), entry.operation.c_str());
    // Measuring the heap walks malloc's free lists: not wanted in a profile.
    entry.run.measure_held = false;
    Measurement m;
    for (int i = 0; i < options.repeat; ++i) {
      Measurement one;
      if (!Run(entry.run, 1, &one)) return false;
      std::printf(" %.2f", one.best_seconds * 1e3);
      std::fflush(stdout);
      if (i == 0 || one.best_seconds < m.best_seconds) m = one;
    }
    std::printf(" ms; best %.2f ms\n", m.best_seconds * 1e3);
    return true;
  }
  std::fprintf(stderr, "no operation named %s\n", options.op.c_str());
  Usage(stderr);
  return false;
}

bool RunShape(const ModuleClient& client, const ShapeInput& input,
              const Options& options, std::FILE* csv) {
  const Shape shape = input.shape;
  OurBench our_bench(client, input);
  std::vector<Entry> entries = our_bench.Operations();
  if (!options.op.empty()) return Profile(input, entries, options);

  PeerBench peer_bench(input);
  for (Entry& entry : peer_bench.Operations()) {
    entries.push_back(std::move(entry));
  }
  ShapeTable table;
  table.shape = shape;
  table.document = &input.document;
  table.json_bytes = input.json.size();
  table.text_bytes = input.text.size();
  table.repeat = options.repeat;
  for (Entry& entry : entries) {
    Row row{entry.operation, entry.who,  entry.ours,
            entry.bounds,    entry.also, {}};
    if (!Run(entry.run, options.repeat, &row.measurement)) {
      std::fprintf(stderr, "%s: %s by %s gave a wrong result\n",
                   ShapeName(shape), entry.operation.c_str(),
                   entry.who.c_str());
      return false;
    }
    table.rows.push_back(std::move(row));
  }
  table.typea_bytes = our_bench.typea_size();
  PrintTable(table, stdout);
  std::fflush(stdout);
  if (csv != nullptr) WriteCsv(table, csv);
  return true;
}

// Runs one shape on a broker and a module of its own, so that no shape
// starts from the records that an earlier one left behind in the host.
bool RunShapeOnNewHost(Shape shape, const Options& options, std::FILE* csv) {
  const ShapeInput input =
      PrepareShape(shape, static_cast<size_t>(options.size_mb * 1e6));
  bool ok = true;
  qevhost::LiveCounts live;
  std::vector<std::string> reports;
  {
    qevhost::Broker broker(options.checked ? qevhost::BrokerMode::kChecked
                                           : qevhost::BrokerMode::kFast);
    {
      ModuleClient client(broker);
      std::string error;
      if (!client.Start(options.module, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
      }
      ok = RunShape(client, input, options, csv);
      ok = client.Stop() && ok;
    }
    reports = broker.reports();
    live = broker.live();
  }
  return EndedClean(reports, live) && ok;
}

// Fixes the C heap's thresholds for the whole run. Left to adapt, the heap
// gives a freed block of a megabyte or more back to the system or keeps it
// depending on what happens to lie above it, so that one build's Serialize
// faults in a thousand fresh pages per repetition where another's reuses
// them: a difference of layout, not of work. Fixed, big blocks come from
// the heap and stay there, for ours and the peers alike.
void SteadyHeap() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

int Main(int argc, char** argv) {
  SteadyHeap();
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    Usage(stderr);
    return 2;
  }
  std::FILE* csv = nullptr;
  if (!options.csv.empty()) {
    csv = std::fopen(options.csv.c_str(), "w");
    if (csv == nullptr) {
      std::fprintf(stderr, "cannot write %s\n", options.csv.c_str());
      return 2;
    }
    std::fputs(kCsvHeader, csv);
  }
  bool ok = true;
  if (options.threads) {
    ThreadsOptions threads;
    threads.size_mb = options.size_given ? options.size_mb : 0.2;
    threads.shapes = options.shapes;
    threads.repeat = options.repeat;
    threads.mode = options.checked ? qevhost::BrokerMode::kChecked
                                   : qevhost::BrokerMode::kFast;
    threads.module = options.module;
    threads.op = NormalizedName(options.op);
    threads.csv = csv;
    ok = RunThreads(threads);
  } else {
    if (options.op.empty()) {
      std::printf("qev-bench: %.3g MB documents, best of %d, %s host\n",
                  options.size_mb, options.repeat,
                  options.checked ? "checked" : "fast");
    }
    for (Shape shape : options.shapes) {
      if (!RunShapeOnNewHost(shape, options, csv)) {
        ok = false;
        break;
      }
    }
  }
  if (csv != nullptr && std::fclose(csv) != 0) {
    std::fprintf(stderr, "cannot write %s\n", options.csv.c_str());
    ok = false;
  }
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) { return bench::Main(argc, argv); }
