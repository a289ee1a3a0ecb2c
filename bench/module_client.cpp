/*
 * Drives the loaded module through its published procedures: Start loads it, fills the procedure
 * tables and makes the one streamer that Serialize and Deserialize share. Build turns a document's
 * flat token list into nested objects, and Matches walks the same list against an object to check
 * it. Objects handed to the caller pass through Keep, which takes the reference the caller later
 * releases. Validation messages are counted per thread in g_messages, which must be reset before
 * each call that reports into it.
 */
#include "module_client.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace bench {
namespace {

// Messages given to CountMessage on this thread since the last reset; the
// validator's message procedure has no context pointer, and calls it on the
// validating thread.
thread_local int g_messages = 0;

void QEV_CALL CountMessage(const char*) { ++g_messages; }

}  // namespace

ModuleClient::~ModuleClient() { Stop(); }

// The steps depend on each other: tables can be found once the module has initialised, and the
// streamer is made through a table just found. A failure after Load leaves the module loaded, and
// Stop, at the latest from the destructor, takes it down.
bool ModuleClient::Start(const std::string& module_path, std::string* error) {
  if (!module_.Load(module_path)) {
    *error = "cannot load " + module_path + ": " + module_.error();
    return false;
  }
  if (!module_.Initialize(broker_)) {
    *error = "the module did not initialise";
    return false;
  }
  const bool found =
      containers_.Find(broker_) && object_.Find(broker_) &&
      statics_.Find(broker_) && number_.Find(broker_) &&
      string_.Find(broker_) && array_.Find(broker_) && dict_.Find(broker_) &&
      iterator_.Find(broker_) && streamer_procs_.Find(broker_) &&
      validator_.Find(broker_) && struct_validator_.Find(broker_);
  if (!found) {
    *error = "the module did not publish every procedure";
    return false;
  }
  streamer_ = Keep(streamer_procs_.NewPOSStreamer());
  doc_type_ = qevhost::Atom("Doc");
  if (streamer_ == nullptr || !doc_type_) {
    *error = "no streamer";
    return false;
  }
  return true;
}

bool ModuleClient::Stop() {
  if (!module_.loaded()) return true;
  // The streamer came from the module, so its reference is given up before Terminate and Unload.
  if (streamer_ != nullptr) Release(streamer_);
  streamer_ = nullptr;
  doc_type_ = qevhost::Atom();
  module_.Terminate();
  return module_.Unload();
}

QEVContainer ModuleClient::Keep(QEVContainer object) const {
  // Passing null through lets callers wrap a creating call directly; a count of 0 from AddRef is
  // treated as failure too.
  if (object == nullptr || containers_.AddRef(object) == 0) return nullptr;
  return object;
}

// One pass over the tokens with a stack of open containers. For {"a": [1]}, the dictionary becomes
// the root and is pushed, the key is remembered, the array is put under it and pushed, 1 is
// appended to the array, and the two end tokens pop the stack.
QEVContainer ModuleClient::Build(const Document& document) const {
  std::vector<qevhost::Atom> keys;
  keys.reserve(document.keys.size());
  // Token indexes point into this vector, which also keeps the atoms alive while `key` borrows
  // from them.
  for (const std::string& key : document.keys) keys.emplace_back(key);
  struct Open {
    QEVContainer container;
    bool is_dict;
  };
  std::vector<Open> open;
  QEVAtom key = nullptr;
  QEVContainer root = nullptr;
  for (const Token& token : document.tokens) {
    QEVContainer value = nullptr;
    switch (token.kind) {
      case TokenKind::kNumber:
        value = number_.NewPOSNumber(token.number);
        break;
      case TokenKind::kString:
        value = string_.NewPOSString(document.strings[token.index].c_str());
        break;
      case TokenKind::kKey:
        // Remembered until the next value token, which is stored under it.
        key = keys[token.index].get();
        continue;
      case TokenKind::kArrayBegin:
        value = array_.NewPOSArray();
        break;
      case TokenKind::kDictBegin:
        value = dict_.NewPOSDict();
        break;
      case TokenKind::kArrayEnd:
      case TokenKind::kDictEnd:
        // The container already sits in its parent, so closing it just makes the parent current
        // again.
        open.pop_back();
        continue;
    }
    if (value == nullptr) {
      Release(root);
      return nullptr;
    }
    // A container goes into its parent before it is filled, so that every
    // new object has a holder from the start.
    if (open.empty()) {
      // The root alone gets a reference here; everything below it is held by its parent.
      root = Keep(value);
    } else if (open.back().is_dict) {
      dict_.Put(open.back().container, key, value);
    } else {
      array_.Append(open.back().container, value);
    }
    if (token.kind == TokenKind::kArrayBegin ||
        token.kind == TokenKind::kDictBegin) {
      open.push_back({value, token.kind == TokenKind::kDictBegin});
    }
  }
  return root;
}

QEVContainer ModuleClient::CreateFromText(const std::string& text) const {
  const char* error_position = nullptr;
  return Keep(statics_.CreateFromText(text.c_str(), &error_position));
}

bool ModuleClient::Serialize(QEVStream stream, QEVContainer object) const {
  return streamer_procs_.Serialize(streamer_, stream, object, nullptr) != 0;
}

QEVContainer ModuleClient::Deserialize(QEVStream stream) const {
  return Keep(streamer_procs_.Deserialize(streamer_, stream));
}

QEVContainer ModuleClient::Clone(QEVContainer object) const {
  return Keep(object_.Clone(object));
}

bool ModuleClient::IsEqual(QEVContainer a, QEVContainer b) const {
  return object_.IsEqual(a, b) != 0;
}

// A schema is accepted when ValidateSchema answers nonzero and also gives no message. The schema's
// own reference is dropped whether or not a validator was made.
QEVContainer ModuleClient::NewValidator(const std::string& schema_text) const {
  QEVContainer schema = CreateFromText(schema_text);
  if (schema == nullptr) return nullptr;
  QEVContainer validator = nullptr;
  g_messages = 0;
  if (struct_validator_.ValidateSchema(schema, CountMessage) != 0 &&
      g_messages == 0) {
    validator = Keep(struct_validator_.NewPOSStructValidator(schema));
  }
  Release(schema);
  return validator;
}

bool ModuleClient::Validate(QEVContainer validator, QEVContainer value,
                            int* messages) const {
  g_messages = 0;
  const bool valid =
      validator_.Validate(validator, value, doc_type_.get(), CountMessage) != 0;
  *messages = g_messages;
  return valid;
}

// Counts by walking, so the figure is what the iterator really visits. The iterator is itself a
// kept object and has to be released.
int64_t ModuleClient::CountMembers(QEVContainer dict) const {
  QEVContainer iterator = Keep(iterator_.NewPOSDictIterator(dict));
  if (iterator == nullptr) return -1;
  int64_t members = 0;
  for (iterator_.Begin(iterator); !iterator_.IsDone(iterator);
       iterator_.Next(iterator)) {
    ++members;
  }
  Release(iterator);
  return members;
}

bool ModuleClient::Matches(QEVContainer object,
                           const Document& document) const {
  std::vector<qevhost::Atom> keys;
  for (const std::string& key : document.keys) keys.emplace_back(key);
  size_t next = 0;
  // The cursor must end on the last token; otherwise an object equal to just the leading part of
  // the document would pass.
  return MatchValue(object, document, &next, keys) &&
         next == document.tokens.size();
}

// Consumes the tokens of exactly one value when it matches, recursing for nested containers with
// the shared cursor `next`. After a mismatch the cursor stays where it was, so the whole walk has
// to be given up. Each begin token needs its end token, since the loops run until they meet it.
bool ModuleClient::MatchValue(QEVContainer value, const Document& document,
                              size_t* next,
                              const std::vector<qevhost::Atom>& keys) const {
  if (value == nullptr || *next >= document.tokens.size()) return false;
  const Token& token = document.tokens[(*next)++];
  switch (token.kind) {
    case TokenKind::kNumber: {
      if (!number_.IsPOSNumber(value)) return false;
      const double got = number_.Get(value);
      // 0.0 == -0.0 holds, so the sign bit is compared as well. A NaN matches nothing, not even
      // itself.
      return got == token.number &&
             std::signbit(got) == std::signbit(token.number);
    }
    case TokenKind::kString:
      return string_.IsPOSString(value) &&
             std::strcmp(string_.Get(value),
                         document.strings[token.index].c_str()) == 0;
    case TokenKind::kArrayBegin: {
      if (!array_.IsPOSArray(value)) return false;
      uint32_t index = 0;
      while (document.tokens[*next].kind != TokenKind::kArrayEnd) {
        if (!MatchValue(array_.GetAt(value, index++), document, next, keys)) {
          return false;
        }
      }
      ++*next;
      // Catches surplus elements: for a document [1, 2] and an object [1, 2, 3] the loop ends with
      // index 2, but Count is 3.
      return array_.Count(value) == index;
    }
    case TokenKind::kDictBegin: {
      if (!dict_.IsPOSDict(value)) return false;
      size_t members = 0;
      while (document.tokens[*next].kind != TokenKind::kDictEnd) {
        const Token& key = document.tokens[(*next)++];
        if (key.kind != TokenKind::kKey) return false;
        // Looked up by key, so the order of members in the object does not matter.
        if (!MatchValue(dict_.Get(value, keys[key.index].get()), document, next,
                        keys)) {
          return false;
        }
        ++members;
      }
      ++*next;
      // Finds members the document does not have, which the lookups alone would miss. A key
      // repeated within one dictionary of the document would be counted twice here.
      return CountMembers(value) == static_cast<int64_t>(members);
    }
    default:
      // A key or an end token stands where a value should begin.
      return false;
  }
}

bool EndedClean(const std::vector<std::string>& reports,
                const qevhost::LiveCounts& live) {
  for (const std::string& report : reports) {
    std::fprintf(stderr, "reported by the module: %s\n", report.c_str());
  }
  if (!live.AllZero()) {
    std::fprintf(stderr, "left alive in the host: %s\n",
                 live.ToString().c_str());
  }
  return reports.empty() && live.AllZero();
}

}  // namespace bench
