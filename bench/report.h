// The table of one shape: every operation's rows, ours first, with times,
// throughput, documents per second, the memory its result holds, and the
// ratio of our documents per second over the peer's (above 1: we are
// faster). Printed as Markdown, so that it pastes into docs/performance.md.
#ifndef QEV_BENCH_REPORT_H_
#define QEV_BENCH_REPORT_H_

#include <cstdio>
#include <string>
#include <vector>

#include "document.h"
#include "measure.h"

namespace bench {

struct Row {
  std::string operation;
  std::string who;
  bool ours = false;
  std::vector<std::string> bounds;
  std::vector<std::string> also;
  Measurement measurement;
};

struct ShapeTable {
  Shape shape = Shape::kNumbers;
  const Document* document = nullptr;
  size_t json_bytes = 0;
  size_t text_bytes = 0;
  size_t typea_bytes = 0;
  int repeat = 0;
  std::vector<Row> rows;
};

void PrintTable(const ShapeTable& table, std::FILE* out);

// `text` as one CSV field: quoted when it holds a comma or a quote.
std::string CsvField(const std::string& text);

// The columns of the CSV rows, as a header line.
extern const char kCsvHeader[];
// Every figure of the table as CSV rows, one per row of the table (an
// operation of ours, a peer or a floor), threads 1; ours_over_peer empty on
// our rows.
void WriteCsv(const ShapeTable& table, std::FILE* out);

}  // namespace bench

#endif  // QEV_BENCH_REPORT_H_
