// A lookup procedure that answers like the broker's, except for the rows a
// test replaces with procedures of its own (for example to record calls).
// One interposer at a time, like the broker.
#ifndef QEV_TESTS_SUPPORT_LOOKUP_INTERPOSER_H_
#define QEV_TESTS_SUPPORT_LOOKUP_INTERPOSER_H_

#include <map>
#include <string>
#include <utility>

#include "qev/bootstrap.h"

class LookupInterposer {
 public:
  explicit LookupInterposer(QEVLookupProc real) : real_(real) {
    current_ = this;
  }
  ~LookupInterposer() { current_ = nullptr; }
  LookupInterposer(const LookupInterposer&) = delete;
  LookupInterposer& operator=(const LookupInterposer&) = delete;

  // The lookup procedure to hand to the module.
  static QEVLookupProc lookup() { return &Lookup; }

  // Answers proc for (iface, method), whatever the procedure type, wherever
  // the broker itself has a procedure to answer.
  template <class Proc>
  void Replace(const char* iface, const char* method, Proc proc) {
    replaced_[{iface, method}] = reinterpret_cast<QEVProc>(proc);
  }

  // What the broker itself answers.
  template <class Proc>
  Proc Real(const char* iface, const char* method, const char* procType) {
    return reinterpret_cast<Proc>(real_(iface, method, procType));
  }
  static LookupInterposer& Current() { return *current_; }

 private:
  static QEVProc QEV_CALL Lookup(const char* iface, const char* method,
                                 const char* procType) {
    LookupInterposer& self = *current_;
    QEVProc proc = self.real_(iface, method, procType);
    auto found = self.replaced_.find({iface, method});
    if (proc == nullptr || found == self.replaced_.end()) return proc;
    return found->second;
  }

  static inline LookupInterposer* current_ = nullptr;
  QEVLookupProc real_;
  std::map<std::pair<std::string, std::string>, QEVProc> replaced_;
};

#endif  // QEV_TESTS_SUPPORT_LOOKUP_INTERPOSER_H_
