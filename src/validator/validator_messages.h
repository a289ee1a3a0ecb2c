// The texts of the validator: messages about invalid values (printf-style
// formats where they show a name or a bound) and failures that end a
// validation.
#ifndef QEV_VALIDATOR_VALIDATOR_MESSAGES_H_
#define QEV_VALIDATOR_VALIDATOR_MESSAGES_H_

namespace NPOSValidatorImpl {
namespace texts {

// Built-in types.
constexpr char kBoolNumber[] = "BOOL was a number unequal to zero or one";
// The kind texts carry no conversions, since KindFailure returns one of them without any argument
// to go with it.
constexpr char kBoolString[] = "BOOL was not a valid string (true/false)";
constexpr char kBoolKind[] = "Expected BOOL was of invalid type";
constexpr char kIntKind[] = "Expected INT was of invalid type";
// Tells a number with a fraction, such as 2.5, apart from a value that is no number.
constexpr char kIntNotWhole[] = "INT was not a whole number";
constexpr char kRealKind[] = "Expected REAL was of invalid type";
constexpr char kStringKind[] = "Expected STRING was of invalid type";
constexpr char kUnicodeStringKind[] =
    "Expected UNICODESTRING was of invalid type";
constexpr char kBinDataKind[] = "Expected BINDATA was of invalid type";
constexpr char kRawPtrKind[] = "Expected RAWPTR was of invalid type";
constexpr char kObjRefKind[] = "Expected OBJREF was of invalid type";

// Definitions.
constexpr char kNoDefinition[] = "Schema not applicable, no definition for %s";

// Numbers; the bound is shown with "%f".
constexpr char kBelowMin[] = "Number below mininum value %f";
// "%f" prints six decimals, so a bound of 10 reads 10.000000.
constexpr char kAboveMax[] = "Number above maximum value %f";
constexpr char kBelowMinExcl[] = "Number below mininum value %f (exclusive)";
constexpr char kAboveMaxExcl[] = "Number above maximum value %f (exclusive)";

// Strings and binary data; length bounds are shown truncated with "%d".
constexpr char kStringTooShort[] = "String length below mininum value %d";
// CheckLengthBounds receives the short and the long text as arguments, so both texts of a pair
// must take the same single integer. Bounds are stored as double and need converting before they
// meet "%d".
constexpr char kStringTooLong[] = "String length above maximum value %d";
constexpr char kIllegalChars[] = "String contains illegal characters in '%s'";
constexpr char kNotOneOf[] = "String is not one of the enumerated values";
constexpr char kUnicodeTooShort[] =
    "Unicode String length below mininum value %d";
constexpr char kUnicodeTooLong[] =
    "Unicode String length above maximum value %d";
// For binary data the "oneof" list is compared with the type name of the data, not with its
// content.
constexpr char kTypeNameNotOneOf[] =
    "TypeName is not one of the enumerated values";

// Arrays.
constexpr char kArrayKind[] = "Array object expected";
constexpr char kArrayTooShort[] = "Array length below mininum value %d";
// Unlike the text for a short array, this one shows no bound.
constexpr char kArrayTooLong[] = "Array length above maximum value";
// "membertypes" gives one type per element, so three elements against two types do not match.
constexpr char kHeteroSize[] =
    "Heterogenous array object size did not match type array size";

// Dictionaries.
constexpr char kDictKind[] = "Dict object expected";
constexpr char kMissingRequired[] = "Missing required member %s";
constexpr char kUnknownMember[] = "Unknown member %s";

// Prefixes of nested messages.
constexpr char kElementPrefix[] = "[%d]:";
// The first text is the member's key, the second the name of the type that was expected.
constexpr char kKeyPrefix[] = "%s (key, type != %s):";
constexpr char kValuePrefix[] = "%s (value, type != %s):";
constexpr char kRequiredPrefix[] = "%s (required, type != %s):";
constexpr char kOptionalPrefix[] = "%s (optional, type != %s):";
constexpr char kUnionAttemptPrefix[] = "Trying %s:";
// Takes no argument, while the prefix of a single attempt names the alternative tried.
constexpr char kUnionPrefix[] = "Not a valid union type:";
constexpr char kIntersectionPrefix[] = "Failed intersection type %s:";
// Joins a prefix and a nested message with one space. Element 2 failing as a string reads "[2]:
// Expected STRING was of invalid type"; one array level further out, at index 0, it becomes "[0]:
// [2]: Expected STRING was of invalid type".
constexpr char kNestedMessage[] = "%s %s";

// Schema checks.
constexpr char kUnknownTypeName[] = "Cannot locate definition of type ";
constexpr char kBufferTooSmall[] = "Error buffer too small";
// Ends in a space and has no conversion, so the exception's text has to be appended rather than
// formatted in.
constexpr char kCaughtException[] = "Caught exception: ";
constexpr char kCaughtUnknownException[] = "Caught unknown exception: ";

// Failures that end a validation.
constexpr char kNoCategory[] =
    "Malformed schema definition for %s, no category";
constexpr char kUnknownCategory[] = "Unknown category in schema";
constexpr char kOverwroteBuffer[] = "FormatIntoPOSString overwrote buffer";
// Raised instead of being added to a message list, so it ends the whole validation; a union does
// not go on to its next alternative.
constexpr char kNestedTooDeeply[] =
    "Validation nested deeper than the nesting limit";
// The figures are plain text and must be kept equal by hand to the limits that the message budget
// enforces.
constexpr char kTooManyMessages[] =
    "Validation collected more messages than its limit (1000000 messages or "
    "64 MiB of text)";
constexpr char kNullTypeName[] = "Validator type name is null";
// Raised when a callback is registered on a validator of another class.
constexpr char kNotStructValidator[] = "instance was not a StructValidator";

}  // namespace texts
}  // namespace NPOSValidatorImpl

#endif  // QEV_VALIDATOR_VALIDATOR_MESSAGES_H_
