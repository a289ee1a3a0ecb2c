#include "schema_faults.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <utility>

#include "text_printer.h"

namespace qevtool {
namespace {

// One message of an entry: the alternatives it went through, outermost
// first ("ArrayDefn", "HomoArrayDefn"), and what it says inside them.
struct EntryMessage {
  std::string text;  // the whole message, as the module gave it
  std::string alternative;  // the chain of alternatives, joined by '/'
  size_t inside_at = 0;  // where the text after the entry's and
                         // alternatives' prefixes begins
  std::string_view inside() const {
    return std::string_view(text).substr(inside_at);
  }
};

struct Group {
  std::string entry;  // empty: about the schema as a whole
  std::vector<EntryMessage> messages;
};

// Member and element steps of `text` below the definition, and the
// member the first step names (empty for none).
struct Depth {
  size_t steps = 0;
  std::string first_member;
};

// The steps of a message's text (prefixes matched without places).
Depth DepthOf(std::string_view text) {
  Depth depth;
  for (;;) {
    const MessageStep step = FirstStep(nullptr, text);
    if (step.kind == MessageStep::Kind::kNone) break;
    if (step.kind == MessageStep::Kind::kMember ||
        step.kind == MessageStep::Kind::kKey ||
        step.kind == MessageStep::Kind::kElement) {
      if (depth.steps == 0) depth.first_member = step.name;
      ++depth.steps;
    }
    text = step.rest;
  }
  return depth;
}

// What the leaf of a message (after every prefix) says of the value at
// its path, in the heading's words; empty when the tool has no words.
struct Meaning {
  std::string_view leaf;
  std::string_view says;
};
constexpr Meaning kMeanings[] = {
    {"Expected REAL was of invalid type", "is not a number"},
    {"Expected INT was of invalid type", "is not a number"},
    {"INT was not a whole number",
     "is not a whole number, as the bounds of an int must be"},
    {"Expected STRING was of invalid type", "is not a string"},
    {"String length below mininum value 1", "is empty"},
    {"Dict object expected", "is not a dictionary"},
    {"Array object expected", "is not an array"},
};

// The categories a schema's definitions may name.
constexpr std::string_view kCategories[] = {
    "int",     "real",  "string", "unicodestring", "bindata",
    "objref",  "array", "dict",   "union",         "intersection"};
constexpr std::string_view kCategoryList =
    "int real string unicodestring bindata objref array dict union "
    "intersection";

constexpr std::string_view kMissing = "Missing required member ";

class Grouper {
 public:
  Grouper(Session& session, QEVContainer schema, const ValuePlace& places,
          const std::string& file, const SourceText& source)
      : session_(session),
        schema_(schema),
        places_(places),
        file_(file),
        source_(source) {}

  // Files one message of ValidateSchema under its entry, with the
  // alternatives it went through.
  void Add(const std::string& message) {
    const MessageStep step = FirstStep(&places_, message);
    const bool about_entry = (step.kind == MessageStep::Kind::kMember ||
                              step.kind == MessageStep::Kind::kKey) &&
                             places_.Find(step.name) != nullptr;
    Group& group = GroupOf(about_entry ? step.name : std::string());
    EntryMessage entry_message;
    entry_message.text = message;
    std::string_view inside = about_entry ? step.rest : std::string_view();
    // Through the unions: "Not a valid union type: Trying X: ...".
    for (;;) {
      const MessageStep alternative = FirstStep(nullptr, inside);
      if (alternative.kind == MessageStep::Kind::kUnion) {
        inside = alternative.rest;
        continue;
      }
      if (alternative.kind != MessageStep::Kind::kAlternative) break;
      if (!entry_message.alternative.empty()) entry_message.alternative += '/';
      entry_message.alternative += alternative.name;
      inside = alternative.rest;
    }
    if (about_entry) {
      entry_message.inside_at =
          static_cast<size_t>(inside.data() - message.data());
    }
    group.messages.push_back(std::move(entry_message));
  }

  // Every group's diagnostics, the groups in file order.
  std::vector<Diagnostic> Diagnostics(Alternatives alternatives) {
    std::vector<Group*> ordered;
    for (auto& [entry, group] : groups_) ordered.push_back(&group);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&](const Group* a, const Group* b) {
                       return EntryOffset(*a) < EntryOffset(*b);
                     });
    std::vector<Diagnostic> out;
    for (const Group* group : ordered) AddGroup(*group, alternatives, &out);
    return out;
  }

 private:
  // The group of `entry`, made when new.
  Group& GroupOf(const std::string& entry) {
    Group& group = groups_[entry];
    group.entry = entry;
    return group;
  }

  // Top-level messages first, then the entries in file order.
  size_t EntryOffset(const Group& group) const {
    if (group.entry.empty()) return 0;
    return places_.Find(group.entry)->key_offset + 1;
  }

  // How far an alternative got: 0 when it failed on the category (it is
  // another kind of definition), 1 when it lacks a required member (its
  // category was not looked at), else two more than its deepest step.
  static size_t Reach(const std::vector<const EntryMessage*>& messages) {
    size_t reach = 1;
    for (const EntryMessage* message : messages) {
      const std::string_view inside = message->inside();
      const Depth depth = DepthOf(inside);
      if (depth.first_member == "category" ||
          inside == "Missing required member category") {
        return 0;
      }
      if (inside.substr(0, kMissing.size()) != kMissing) {
        reach = std::max(reach, depth.steps + 2);
      }
    }
    return reach;
  }

  // Whether the entry's category is a string that names no category.
  bool CategoryUnknown(const std::string& entry) {
    const std::string category = Shown(entry, "category");
    return !category.empty() && category[0] == '"' &&
           std::find(std::begin(kCategories), std::end(kCategories),
                     category.substr(1, category.size() - 2)) ==
               std::end(kCategories);
  }

  // The heading and notes of one group, appended to *out.
  void AddGroup(const Group& group, Alternatives alternatives,
                std::vector<Diagnostic>* out) {
    // The alternatives in the order the module tried them.
    std::vector<std::string> order;
    std::map<std::string, std::vector<const EntryMessage*>> by_alternative;
    for (const EntryMessage& message : group.messages) {
      auto& list = by_alternative[message.alternative];
      if (list.empty()) order.push_back(message.alternative);
      list.push_back(&message);
    }
    // The furthest; for a category that is none, the first alternative
    // that said so.
    const bool category_unknown =
        !group.entry.empty() && CategoryUnknown(group.entry);
    size_t best = 0;
    size_t best_reach = 0;
    for (size_t i = 0; i < order.size(); ++i) {
      const size_t reach = Reach(by_alternative[order[i]]);
      if (category_unknown) {
        if (reach == 0) {
          best = i;
          break;
        }
      } else if (reach > best_reach) {
        best = i;
        best_reach = reach;
      }
    }
    const std::vector<const EntryMessage*>& furthest =
        by_alternative[order[best]];
    if (group.entry.empty()) {
      // About the schema itself: its messages as they are.
      for (const EntryMessage* message : furthest) {
        out->push_back(Located(message->text, Severity::kError));
      }
    } else {
      Diagnostic heading = LocatedDiagnostic(
          file_, source_, places_.Find(group.entry)->key_offset,
          group.entry + ": " +
              Heading(group.entry, *furthest.front(), category_unknown),
          Excerpt::kVerbose);
      heading.path = group.entry;
      heading.channel = Channel::kFinding;
      out->push_back(std::move(heading));
      for (const EntryMessage* message : furthest) {
        out->push_back(Located(message->text, Severity::kNote));
      }
    }
    if (alternatives != Alternatives::kEvery) return;
    for (size_t i = 0; i < order.size(); ++i) {
      if (i == best) continue;
      for (const EntryMessage* message : by_alternative[order[i]]) {
        out->push_back(Located(message->text, Severity::kNote));
      }
    }
  }

  // A module message as a finding at the value it is about.
  Diagnostic Located(const std::string& message, Severity severity) {
    const MessagePlace place = LocateMessage(places_, message);
    Diagnostic diagnostic = LocatedDiagnostic(file_, source_, place.offset,
                                              message, Excerpt::kVerbose);
    diagnostic.path = place.path;
    diagnostic.severity = severity;
    diagnostic.channel = Channel::kFinding;
    return diagnostic;
  }

  // The definition of `entry` (held by the schema), or null. The entries
  // are looked up by their own names, which may hold '.' and '['.
  QEVContainer EntryValue(const std::string& entry) {
    if (!entries_read_) {
      entries_read_ = true;
      if (session_.KindOf(schema_) == Kind::kDict) {
        session_.ForEachEntry(schema_, [&](const char* key, QEVContainer value) {
          entries_[key] = value;
        });
      }
    }
    auto found = entries_.find(entry);
    return found == entries_.end() ? nullptr : found->second;
  }

  // The value at the deep-get path `inside` of the definition of `entry`
  // (the definition itself for an empty path), shown short: a string in
  // quotes, anything else as the text syntax writes it, on one line; empty
  // when there is none.
  std::string Shown(const std::string& entry, const std::string& inside) {
    QEVContainer value = EntryValue(entry);
    if (value != nullptr && !inside.empty()) {
      value = session_.KindOf(value) == Kind::kDict
                  ? session_.DeepGet(value, inside)
                  : nullptr;
    }
    if (value == nullptr) return {};
    if (session_.KindOf(value) == Kind::kString) {
      return "\"" + session_.String(value) + "\"";
    }
    std::string text = PrintText(session_, value, TextMode::kMarked);
    std::string line;
    bool space = false;
    for (char c : text) {
      if (c == '\n' || c == ' ') {
        space = !line.empty();
        continue;
      }
      if (space) line += ' ';
      space = false;
      line += c;
    }
    return line;
  }

  // "category "integer" is not a category", "minlen "three" is not a
  // number", "minimum is not a keyword of category int".
  std::string Heading(const std::string& entry, const EntryMessage& message,
                      bool category_unknown) {
    const std::string category = Shown(entry, "category");
    if (category_unknown) {
      return "category " + category + " is not a category (one of " +
             std::string(kCategoryList) + ")";
    }
    // Down the definition's members to the leaf.
    const PlacedMember* member = places_.Find(entry);
    const MessagePlace inside = LocateMessage(member->value, message.inside());
    std::string leaf(message.inside());
    for (;;) {
      const MessageStep step = FirstStep(nullptr, leaf);
      if (step.kind == MessageStep::Kind::kNone) break;
      leaf = std::string(step.rest);
    }
    const std::string unknown = "Unknown member ";
    if (leaf.compare(0, unknown.size(), unknown) == 0) {
      std::string heading = leaf.substr(unknown.size()) + " is not a keyword";
      if (!category.empty()) heading += " of category " + category;
      return heading;
    }
    if (leaf.compare(0, kMissing.size(), kMissing) == 0) {
      return (inside.path.empty() ? std::string("the definition")
                                  : inside.path) +
             " has no " + leaf.substr(kMissing.size());
    }
    const std::string no_type = "Cannot locate definition of type ";
    if (leaf.compare(0, no_type.size(), no_type) == 0) {
      return inside.path + " " + Shown(entry, inside.path) +
             " names no type: neither built in nor defined in the schema";
    }
    const std::string what =
        inside.path.empty() ? "the definition"
                            : inside.path + " " + Shown(entry, inside.path);
    for (const Meaning& meaning : kMeanings) {
      if (leaf == meaning.leaf) return what + " " + std::string(meaning.says);
    }
    return what + ": " + leaf;
  }

  Session& session_;
  QEVContainer schema_;
  const ValuePlace& places_;
  const std::string& file_;
  const SourceText& source_;
  std::map<std::string, Group> groups_;
  bool entries_read_ = false;
  std::map<std::string, QEVContainer> entries_;  // held by the schema
};

}  // namespace

std::vector<Diagnostic> GroupSchemaFaults(
    Session& session, QEVContainer schema, const ValuePlace& places,
    const std::string& file, const SourceText& source,
    const std::vector<std::string>& messages, Alternatives alternatives) {
  Grouper grouper(session, schema, places, file, source);
  for (const std::string& message : messages) grouper.Add(message);
  return grouper.Diagnostics(alternatives);
}

}  // namespace qevtool
