/*
 * Prints the measured rows of one shape, as a Markdown table to read or as CSV rows for other
 * programs. Both forms take their ratio from the same helper, which finds our row of an operation
 * by name, so the table must hold its rows before either form is written. A row can be shown under
 * its own operation and again under those in `also`, and its ratio is worked out afresh for each
 * place. A negative ratio or memory figure means that there is none and becomes an empty field.
 */
#include "report.h"

#include <algorithm>

namespace bench {
namespace {

// 1234567 -> "1,234,567".
std::string Grouped(size_t n) {
  // A comma goes before a digit when the digits left, itself included, are a multiple of three: in
  // 1234567 at i = 1 (six left) and i = 4 (three left). The test i > 0 keeps 123456 from starting
  // with a comma.
  std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

// `format` must take exactly one double. Text beyond 63 characters is cut, not overrun.
std::string Format(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), format, value);
  return buffer;
}

// Keeps about three significant digits: 0.0123 s gives "12.3" and 0.00045 s gives "0.450". The
// precision is chosen before rounding, so 99.96 ms prints as "100.0".
std::string Milliseconds(double seconds) {
  const double ms = seconds * 1e3;
  return Format(ms >= 100  ? "%.0f"
                : ms >= 10 ? "%.1f"
                : ms >= 1  ? "%.2f"
                           : "%.3f",
                ms);
}

std::string PerSecond(double value) {
  return Format(value >= 100 ? "%.0f" : value >= 10 ? "%.1f" : "%.2f", value);
}

// The pointer leads into `rows` and holds only while that vector is unchanged.
const Row* OursRow(const std::vector<Row>& rows, const std::string& op) {
  for (const Row& row : rows) {
    if (row.ours && row.operation == op) return &row;
  }
  return nullptr;
}

// Our documents per second over the row's, compared under operation
// `under`: their time over ours. A floor compares with the summed time of
// the operations it bounds. Negative for our rows and where there is
// nothing to compare.
double Ratio(const ShapeTable& table, const Row& row, const std::string& under) {
  if (row.ours) return -1.0;
  double ours_seconds = 0.0;
  bool found = !row.bounds.empty() || OursRow(table.rows, under);
  if (row.bounds.empty()) {
    if (const Row* ours = OursRow(table.rows, under)) {
      ours_seconds = ours->measurement.best_seconds;
    }
  }
  // For a floor of 2 ms that bounds operations of 3 ms and 5 ms, the ratio is 2 / 8 = 0.25. If one
  // of them has no row of ours, the sum would be too small, so there is no ratio at all.
  for (const std::string& bound : row.bounds) {
    const Row* ours = OursRow(table.rows, bound);
    if (ours == nullptr) {
      found = false;
      break;
    }
    ours_seconds += ours->measurement.best_seconds;
  }
  if (!found || ours_seconds <= 0) return -1.0;
  return row.measurement.best_seconds / ours_seconds;
}

// Prints the row in the group of operation `under`, with which its ratio
// compares it.
void PrintRow(const ShapeTable& table, const Row& row, const std::string& under,
              bool first_of_group, std::FILE* out) {
  const double seconds = row.measurement.best_seconds;
  const double mb = static_cast<double>(table.json_bytes) / 1e6;
  std::string ratio;
  const double r = Ratio(table, row, under);
  // The limits sit just under 0.1 and 0.01 so that rounding keeps two digits: 0.096 prints as
  // "0.10", 0.05 as "0.050".
  if (r >= 0) {
    ratio = Format(r >= 0.095 ? "%.2f" : r >= 0.0095 ? "%.3f" : "%.2g", r);
  }
  std::string who = row.who;
  if (!row.bounds.empty()) {
    who += " (vs ";
    for (size_t i = 0; i < row.bounds.size(); ++i) {
      who += (i > 0 ? " + " : "") + row.bounds[i];
    }
    who += ")";
  }
  // Held memory is in MiB (1048576 bytes), while throughput counts megabytes of 1e6 bytes.
  const std::string held =
      row.measurement.held_bytes < 0
          ? ""
          : Format("%.1f",
                   static_cast<double>(row.measurement.held_bytes) / 1048576.0);
  std::fprintf(out, "| %s | %s | %s | %s | %s | %s | %s |\n",
               first_of_group ? under.c_str() : "", who.c_str(),
               Milliseconds(seconds).c_str(),
               seconds > 0 ? PerSecond(mb / seconds).c_str() : "",
               seconds > 0 ? PerSecond(1.0 / seconds).c_str() : "",
               held.c_str(), ratio.c_str());
}

}  // namespace

// Inner quotes are doubled: a"b becomes "a""b".
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  return out + "\"";
}

// The rows of the thread runs share these ten columns, so a change here must be made in both
// places that print rows.
const char kCsvHeader[] =
    "table,shape,operation,who,threads,ms,docs_per_s,mb_per_s,held_mib,"
    "ours_over_peer\n";

void WriteCsv(const ShapeTable& table, std::FILE* out) {
  const double mb = static_cast<double>(table.json_bytes) / 1e6;
  // `under` is the operation the row is listed with and compared against, which need not be its
  // own.
  auto write = [&](const Row& row, const std::string& under) {
    const double seconds = row.measurement.best_seconds;
    std::fprintf(out, "single,%s,%s,%s,1,%.6g,%.6g,%.6g,", ShapeName(table.shape),
                 CsvField(under).c_str(), CsvField(row.who).c_str(),
                 seconds * 1e3,
                 seconds > 0 ? 1.0 / seconds : 0.0,
                 seconds > 0 ? mb / seconds : 0.0);
    if (row.measurement.held_bytes >= 0) {
      std::fprintf(out, "%.6g",
                   static_cast<double>(row.measurement.held_bytes) / 1048576.0);
    }
    // The comma is written even without a memory figure, or the ratio would slide into the wrong
    // column.
    std::fputc(',', out);
    const double r = Ratio(table, row, under);
    if (r >= 0) std::fprintf(out, "%.6g", r);
    std::fputc('\n', out);
  };
  for (const Row& row : table.rows) {
    write(row, row.operation);
    for (const std::string& also : row.also) write(row, also);
  }
}

void PrintTable(const ShapeTable& table, std::FILE* out) {
  const Document& d = *table.document;
  std::fprintf(out,
               "\n### %s: %s values (%s numbers, %s strings, %s arrays, %s "
               "dictionaries)\n\n",
               ShapeName(table.shape), Grouped(d.values).c_str(),
               Grouped(d.numbers).c_str(), Grouped(d.string_values).c_str(),
               Grouped(d.arrays).c_str(), Grouped(d.dicts).c_str());
  std::fprintf(out,
               "JSON %s bytes, create-from-text %s bytes, TypeA %s bytes; "
               "best of %d; MB/s counts the JSON bytes for every row; held "
               "MiB is the memory in use with the result alive, less that "
               "before (malloc's by mallinfo2, and the host's records and "
               "pools).\n\n",
               Grouped(table.json_bytes).c_str(),
               Grouped(table.text_bytes).c_str(),
               Grouped(table.typea_bytes).c_str(), table.repeat);
  std::fprintf(out,
               "| operation | who | ms | MB/s | docs/s | held MiB | "
               "ours/peer |\n|---|---|--:|--:|--:|--:|--:|\n");
  // Our rows in their order, each followed by its peers; then the rows of
  // operations we have no row for (the floors).
  std::vector<bool> printed(table.rows.size(), false);
  for (size_t o = 0; o < table.rows.size(); ++o) {
    if (!table.rows[o].ours) continue;
    const std::string& op = table.rows[o].operation;
    printed[o] = true;
    PrintRow(table, table.rows[o], op, true, out);
    for (size_t i = 0; i < table.rows.size(); ++i) {
      const Row& row = table.rows[i];
      const bool also =
          std::find(row.also.begin(), row.also.end(), op) != row.also.end();
      if (row.ours || (row.operation != op && !also)) continue;
      // A row met through `also` stays unmarked, so that it is still printed under its own
      // operation, here or in the loop below.
      if (!also) printed[i] = true;
      PrintRow(table, row, op, false, out);
    }
  }
  std::string group;
  for (size_t i = 0; i < table.rows.size(); ++i) {
    if (printed[i]) continue;
    PrintRow(table, table.rows[i], table.rows[i].operation,
             table.rows[i].operation != group, out);
    group = table.rows[i].operation;
  }
}

}  // namespace bench
