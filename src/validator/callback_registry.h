// The validation callbacks of one validator, keyed by type name. An ordered
// red-black tree with parent links, built by top-down insertion like the
// dictionary's tree; keys are ordered by the bytes of their texts. The
// registry owns one reference to each key atom; it never owns client data.
#ifndef QEV_VALIDATOR_CALLBACK_REGISTRY_H_
#define QEV_VALIDATOR_CALLBACK_REGISTRY_H_

#include "qev/validator.h"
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

 private:
  struct Node;

  static bool IsRed(const Node* node);
  void RotateUp(Node* child);
  Node* RepairTwoReds(Node* node);
  Node* SplitAtNode(Node* node);

  Node* root_ = nullptr;
};

}  // namespace NPOSValidatorImpl

#endif  // QEV_VALIDATOR_CALLBACK_REGISTRY_H_
