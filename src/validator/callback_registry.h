// The validation callbacks of one validator, keyed by type name, in the same
// ordered tree as a dictionary's entries; keys are ordered by the bytes of
// their texts. The registry owns one reference to each key atom; it never
// owns client data.
#ifndef QEV_VALIDATOR_CALLBACK_REGISTRY_H_
#define QEV_VALIDATOR_CALLBACK_REGISTRY_H_

#include "qev/validator.h"
#include "runtime/red_black_tree.h"
#include "runtime/string_atom.h"

namespace NPOSValidatorImpl {

struct CallbackEntry {
  POSValidatorCallbackProc callback = nullptr;
  void* clientData = nullptr;
};

class CallbackRegistry {
 public:
  CallbackRegistry() = default;
  CallbackRegistry(const CallbackRegistry&) = delete;
  CallbackRegistry& operator=(const CallbackRegistry&) = delete;
  ~CallbackRegistry();

  // Files `entry` under `name`, replacing (and releasing the key of) an entry
  // already filed under the same text. Takes its own reference to `name`.
  void Register(const QEV_T_MT::CQEVStringAtom& name,
                const CallbackEntry& entry);

  // The entry filed under `text`, or null.
  const CallbackEntry* Find(const char* text) const;
  // True when nothing was ever filed.
  bool IsEmpty() const;

 private:
  struct Node;

  QEV_T_MT::RedBlackTree<Node> tree_;
};

}  // namespace NPOSValidatorImpl

#endif  // QEV_VALIDATOR_CALLBACK_REGISTRY_H_
