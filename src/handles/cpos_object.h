// CPOSObject: the general handle through which library code holds a property
// object. A non-empty handle owns exactly one reference to its container and
// keeps the container's POSObjectInterface method table (Clone, IsEqual),
// fetched per container signature and cached until the library terminates.
// Handles are values: copying takes a reference, destroying gives it back.
// All failures are exceptions.
#ifndef QEV_HANDLES_CPOS_OBJECT_H_
#define QEV_HANDLES_CPOS_OBJECT_H_

#include "qev/types.h"
#include "runtime/proc_table.h"

// The quiet flag of the handles' narrowing constructors and look-ups: with
// kQuiet a wrong kind or a missing entry answers an empty handle; with
// kRaise, the default, it raises a POSException.
inline constexpr bool kQuiet = true;
inline constexpr bool kRaise = false;

class CPOSObject {
 public:
  // An empty handle.
  CPOSObject() = default;
  // Adopts `container`: takes a reference and its method table. Raises
  // "invalid container" when the container is null, not live, or has no
  // POSObjectInterface methods; the broker's error when its lookup fails.
  explicit CPOSObject(QEVContainer container);
  // Takes its own reference; an empty source gives an empty handle.
  CPOSObject(const CPOSObject& other);
  // Takes the reference of the new container before giving back the old one.
  CPOSObject& operator=(const CPOSObject& other);
  // The reference moves with the handle; `other` is left empty.
  CPOSObject(CPOSObject&& other) noexcept;
  CPOSObject& operator=(CPOSObject&& other) noexcept;
  ~CPOSObject();

  QEVContainer Container() const { return container_; }
  bool IsEmpty() const { return container_ == nullptr; }

  // Hands the container out without a reference, as a published procedure
  // answers its object (the caller receives none): lowers the count without
  // destroying and leaves the handle empty.
  QEVContainer HandOut();
  // Hands the container out with the handle's reference, which the caller
  // owns from now on, and leaves the handle empty. No broker call.
  QEVContainer TakeReference();
  // Checks the handle as adopting its container now would: raises "invalid
  // container" when it is empty or the container's method table is
  // incomplete, the broker's error when the lookup fails; keeps the table
  // found.
  void CheckMethods();
  // The same check for a container that the caller holds, without a handle:
  // raises as adopting `container` (not null) would when its method table
  // is incomplete.
  static void CheckMethodsOf(QEVContainer container);

  // A clone through the object's own Clone procedure: scalars come back as
  // the same container, arrays and dictionaries as deep copies. Raises
  // "CPOSObject::Clone failed" when the procedure answers null, or the
  // nesting failure when the copy went deeper than the nesting limit.
  CPOSObject Clone() const;
  // True when `other` holds an equal value, through the object's own IsEqual
  // procedure; false for an empty handle. Raises the nesting failure when
  // the comparison went deeper than the nesting limit.
  bool IsEqual(QEVContainer other) const;
  // Hands the container to POSObjectStatics' DebugDump; does nothing without
  // that interface.
  void DebugDump() const;

  // Clone and IsEqual of a property object that a holder keeps as a bare
  // container (a non-null array slot or dictionary value, holding its own
  // reference): the same as those of a handle on `container`, with its
  // method table found now. Raise "invalid container" when the container
  // has no POSObjectInterface methods.
  static CPOSObject CloneOf(QEVContainer container);
  static bool IsEqual(QEVContainer container, QEVContainer other);

  // Parses `text` through POSObjectStatics' CreateFromText. When the text is
  // malformed the result is empty if `quiet`, else "CreateFromText failed"
  // is raised; `errorPosition`, when given, receives the offending character.
  // Without the POSObjectStatics interface the result is empty.
  static CPOSObject CreateFromText(const char* text,
                                   const char** errorPosition = nullptr,
                                   bool quiet = false);

 protected:
  // Gives the reference back and leaves the handle empty.
  void Reset();
  // The last step of a narrowing constructor: keeps the reference when the
  // class's kind test accepted the object; otherwise leaves the handle empty
  // if `quiet`, else raises POSException `message`.
  void Narrow(bool isKind, bool quiet, const char* message);

 private:
  static const QEV_T_MT::QEVProcSlot* MethodsOf(QEVContainer container);
  static CPOSObject CloneThrough(const QEV_T_MT::QEVProcSlot* methods,
                                 QEVContainer container);
  static bool IsEqualThrough(const QEV_T_MT::QEVProcSlot* methods,
                             QEVContainer container, QEVContainer other);

  QEVContainer container_ = nullptr;
  // POSObjectInterface procedures in table order; meaningless when empty.
  const QEV_T_MT::QEVProcSlot* methods_ = nullptr;
};

#endif  // QEV_HANDLES_CPOS_OBJECT_H_
