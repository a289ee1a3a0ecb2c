// qevtool's JSON conversion on arbitrary bytes: the JSON side of
// `qevtool convert`. The bytes either give a syntax error, formatted as the
// tool prints it ("fuzz:LINE:COLUMN: syntax error...", the line, a caret
// line), a data error (null, a zero byte in a string, nesting too deep), or
// an object, which only bytes without a zero byte give. An object always
// has a JSON form again, and that JSON is a fixed point: read back, it
// gives an equal object and the same JSON. The
// object also goes through TypeA and, when the syntax can hold it, through
// the create-from-text printer and back, unchanged. The places recorded while
// reading (where each value and key begins, for located messages) match the
// object: one per value, each on the first byte of its value's token; so do
// those the TypeA scan records in the stream the object is written to, and
// those the text scan records in the printed text. The
// module never fails.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data_error.h"
#include "fuzz/fuzz_host.h"
#include "fuzz/pos_checks.h"
#include "json_conversion.h"
#include "loaded_file.h"
#include "module_session.h"
#include "text_printer.h"
#include "value_places.h"

namespace {

using qev_fuzz::Check;
using qev_fuzz::Fail;

// The three lines of a syntax error: "fuzz:LINE:COLUMN: syntax error...",
// the input's line, and blanks (spaces, tabs) ending in a caret.
void CheckSyntaxMessage(const std::string& message) {
  const size_t first = message.find('\n');
  Check(first != std::string::npos, "a syntax error of one line");
  const size_t second = message.find('\n', first + 1);
  Check(second != std::string::npos && message.back() == '\n' &&
            message.find('\n', second + 1) == message.size() - 1,
        "a syntax error not of three lines");
  const std::string head = message.substr(0, first);
  size_t i = 5;
  auto number = [&] {
    const size_t start = i;
    while (i < head.size() && head[i] >= '0' && head[i] <= '9') ++i;
    return i > start && head[start] != '0' && i < head.size() &&
           head[i++] == ':';
  };
  Check(head.compare(0, 5, "fuzz:") == 0 && number() && number() &&
            head.compare(i, 13, " syntax error") == 0,
        "a syntax error not headed NAME:LINE:COLUMN: syntax error");
  const std::string caret = message.substr(second + 1);
  Check(caret.find_first_not_of(" \t") == caret.size() - 2 &&
            caret[caret.size() - 2] == '^',
        "a caret line that is not blanks and a caret");
}

struct State {
  qev_fuzz::FuzzHost host;
  qevtool::Session session{host.broker()};

  // The notations whose places are checked.
  enum class Notation { kJson, kTypeA, kText };

  // Whether `c` begins a word or a (string) of the text syntax.
  static bool BeginsTextString(char c) {
    return c == '(' || c == '_' || (c >= 'a' && c <= 'z') ||
           (c >= 'A' && c <= 'Z');
  }

  // The places of `object`, read from `bytes` in `notation`, stand where its
  // values and keys begin, one for each.
  void CheckPlaces(QEVContainer object, const qevtool::ValuePlace& place,
                   std::string_view bytes, Notation notation) {
    Check(place.offset() < bytes.size(), "a place past the input");
    const char first = bytes[place.offset()];
    const bool json = notation == Notation::kJson;
    switch (session.KindOf(object)) {
      case qevtool::Kind::kDict: {
        Check(first == (json ? '{' : '<') &&
                  place.shape() == qevtool::ValuePlace::Shape::kDict,
              "a dictionary's place is not its '{'");
        size_t count = 0;
        session.ForEachEntry(object, [&](const char* key, QEVContainer value) {
          const qevtool::PlacedMember* member = place.Find(key);
          Check(member != nullptr, "a member without a place");
          Check(member->key_offset < bytes.size(),
                "a key's place past the input");
          const char key_first = bytes[member->key_offset];
          Check(notation == Notation::kText ? BeginsTextString(key_first)
                                            : key_first == '"',
                "a key's place is not its first character");
          CheckPlaces(value, member->value, bytes, notation);
          ++count;
        });
        Check(count == place.members().size(), "places of no member");
        return;
      }
      case qevtool::Kind::kArray: {
        Check(first == '[' &&
                  place.shape() == qevtool::ValuePlace::Shape::kArray,
              "an array's place is not its '['");
        const uint32_t count = session.Count(object);
        Check(count == place.elements().size(), "not one place per element");
        for (uint32_t i = 0; i < count; ++i) {
          CheckPlaces(session.At(object, i), place.elements()[i], bytes,
                      notation);
        }
        return;
      }
      case qevtool::Kind::kString:
        Check(notation == Notation::kText ? BeginsTextString(first)
              : json ? first == '"' || first == 't' || first == 'f'
                     : first == '"',
              "a string's place is not its first character");
        return;
      case qevtool::Kind::kNumber:
        Check(notation == Notation::kTypeA ? first == '#'
              : notation == Notation::kText
                  ? first == '-' || first == '+' || first == '.' ||
                        (first >= '0' && first <= '9')
                  : first == '-' || (first >= '0' && first <= '9'),
              "a number's place is not its first character");
        return;
      default:
        Fail("JSON gave an object of another kind");
    }
  }

  // JSON from `object`, which came from JSON and so always has a form.
  std::string JsonOf(QEVContainer object, const char* what) {
    try {
      return qevtool::ObjectToJson(session, object);
    } catch (const qevtool::DataError& error) {
      Fail(std::string(what) + " has no JSON form: " + error.what());
    }
  }

  // `object` written out and read back: equal, with the same JSON.
  void CheckSame(QEVContainer object, QEVContainer back,
                 const std::string& json, const char* what) {
    Check(qev_fuzz::IsEqual(object, back) && qev_fuzz::IsEqual(back, object),
          (std::string(what) + " differs from the object").c_str());
    Check(JsonOf(back, what) == json,
          (std::string(what) + " gives other JSON").c_str());
  }

  void Run(std::string_view bytes) {
    try {
      qevtool::PlaceBuilder builder;
      qevtool::Object object =
          qevtool::JsonToObject(session, bytes, "fuzz", &builder);
      Check(static_cast<bool>(object), "no object and no error");
      const std::vector<qevtool::ValuePlace> places = builder.Take();
      Check(places.size() == 1, "not one place for the document");
      CheckPlaces(object.get(), places[0], bytes, Notation::kJson);
      // JSON holds no raw zero byte, in a string or out: the whole input
      // was read, not the part before one.
      Check(bytes.find('\0') == std::string_view::npos,
            "an object from bytes that hold a zero byte");
      Check(qevhost::RefCount(object.get()) == 1,
            "the object has other references than the tool's");
      const std::string json = JsonOf(object.get(), "the object");

      qevtool::Object again = qevtool::JsonToObject(session, json, "again");
      CheckSame(object.get(), again.get(), json, "the object read back");

      const std::string typea = session.WriteTypeA(object.get());
      std::vector<size_t> starts;
      const std::vector<qevtool::Object> read =
          session.ReadTypeA(typea, qevtool::Session::kMaxTypeAObject, &starts);
      Check(read.size() == 1, "TypeA holds other than one object");
      CheckSame(object.get(), read[0].get(), json, "the object through TypeA");
      qevtool::PlaceBuilder typea_builder;
      qevtool::ScanTypeAPlaces(typea, starts, &typea_builder);
      const std::vector<qevtool::ValuePlace> typea_places = typea_builder.Take();
      Check(typea_places.size() == 1, "not one place for the TypeA object");
      CheckPlaces(object.get(), typea_places[0], typea, Notation::kTypeA);

      std::string text;
      try {
        text = qevtool::PrintText(session, object.get(),
                                  qevtool::TextMode::kStrict);
      } catch (const qevtool::DataError&) {
        return;  // past the syntax's limits: a long string or number
      }
      size_t offset = 0;
      std::optional<qevtool::Object> parsed = session.ParseText(text, &offset);
      if (!parsed) Fail("printed text does not parse: " + text);
      CheckSame(object.get(), parsed->get(), json, "the printed text");
      qevtool::PlaceBuilder text_builder;
      const std::vector<qevtool::Object> texts =
          qevtool::ParseTexts(session, "fuzz", text, &text_builder);
      Check(texts.size() == 1, "the printed text is not one text");
      const std::vector<qevtool::ValuePlace> text_places = text_builder.Take();
      Check(text_places.size() == 1, "not one place for the printed text");
      CheckPlaces(object.get(), text_places[0], text, Notation::kText);
    } catch (const qevtool::SyntaxError& error) {
      CheckSyntaxMessage(error.what());
    } catch (const qevtool::DataError&) {
      // null, a zero byte in a string or a key, nesting too deep
    } catch (const qevtool::ModuleFailure& error) {
      Fail(std::string("the module failed: ") + error.what());
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qev_fuzz::TheState<State>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  State& state = qev_fuzz::TheState<State>();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  qev_fuzz::RunChecked(state.host, [&] { state.Run(bytes); });
  return 0;
}
