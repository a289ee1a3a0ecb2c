// The schema that describes schemas, in the create-from-text syntax. The text
// is parsed anew each time a client's schema is checked against it; the parsed
// dictionary holds 29 type definitions, with StructSchema describing a whole
// schema.
#include "validator/schema_of_schemas.h"

namespace NPOSValidatorImpl {

// The compiler joins these pieces with nothing between them, so a blank at the end of a piece
// counts wherever the next one starts with a word. Each of the types from kInt to kIntersection
// accepts one single string, and the required category of a definition uses them to pick its
// member of TypeDefn. For example, a definition with category int and min 0.5 fits no member:
// IntDefn wants an int for min, and the others want another category. Length bounds are real, so a
// minlen of 2.5 is a valid schema.
const char kSchemaOfSchemas[] =
    "<kInt\t\t\t< category string oneof [int] > "
    "kReal\t\t\t< category string oneof [real] > "
    "kString\t\t< category string oneof [string] > "
    "kUnicodeString\t< category string oneof [unicodestring] > "
    "kBinData\t\t< category string oneof [bindata] > "
    "kObjRef\t\t< category string oneof [objref] > "
    "kArray\t\t\t< category string oneof [array] > "
    "kDict\t\t\t< category string oneof [dict] > "
    "kUnion\t\t\t< category string oneof [union] > "
    "kIntersection\t< category string oneof [intersection] > "
    "StringList\t\t< category array membertype string > "
    "TypeName\t\t< category string minlen 1 > "
    "TypeList\t\t< category array membertype TypeName > "
    "IntDefn\t\t< category dict required\t\t< category kInt > optional\t\t< "
    "min int minexcl int max int maxexcl int> >"
    "RealDefn\t\t< category dict required\t\t< category kReal > "
    "optional\t\t< min real minexcl real max real maxexcl real> >"
    "StringDefn\t\t< category dict required\t\t< category kString > "
    "optional\t\t< minlen real    maxlen real    illegalchars string    "
    "oneof StringList > >"
    "UnicodeStringDefn < category dict required\t\t< category kUnicodeString "
    "> optional\t\t< minlen real    maxlen real > >"
    "BinDataDefn\t< category dict required\t\t< category kBinData > "
    "optional\t\t< minlen real    maxlen real    oneof StringList > >"
    "ObjRefDefn\t< category dict required\t\t< category kObjRef > >"
    "HomoArrayDefn\t< category dict required\t\t< category kArray membertype "
    "TypeName> optional\t\t< minlen real maxlen real > >"
    "HeteroArrayDefn< category dict required\t\t< category kArray membertype "
    "TypeList> >"
    "ArrayDefn < category union set [ HomoArrayDefn HeteroArrayDefn ] > "
    "DictMemberName\t\t< category string minlen 1 >"
    "DictMemberDict\t\t< category dict keytype DictMemberName valuetype "
    "TypeName > "
    "DictDefn\t\t\t< category dict required\t\t\t< category kDict > "
    "optional\t\t\t< keytype TypeName valuetype TypeName required "
    "DictMemberDict optional DictMemberDict > > "
    "UnionDefn\t\t\t< category dict required\t\t\t< category kUnion set "
    "TypeList > > "
    "IntersectionDefn\t< category dict required\t\t\t< category "
    "kIntersection set TypeList > > "
    "TypeDefn\t\t\t< category union set [ DictDefn ArrayDefn IntDefn "
    "RealDefn StringDefn UnicodeStringDefn BinDataDefn ObjRefDefn UnionDefn "
    "IntersectionDefn ] >"
    "StructSchema\t\t< category dict keytype TypeName valuetype TypeDefn > >";

// The sizeof counts the terminating zero, hence the subtraction: 2176 bytes give 2175 characters.
// A tab escape counts as one character. An edit that changes the length, even by a blank, stops
// the build until kSchemaOfSchemasLength is changed with it.
static_assert(sizeof(kSchemaOfSchemas) - 1 == kSchemaOfSchemasLength,
              "the schema of schemas changed length");

}  // namespace NPOSValidatorImpl
