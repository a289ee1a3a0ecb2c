// The built-in schema against which ValidateSchema checks a client's schema.
// It is kept as constant text and parsed on every use; nothing parsed from it
// outlives the call that parsed it.
#ifndef QEV_VALIDATOR_SCHEMA_OF_SCHEMAS_H_
#define QEV_VALIDATOR_SCHEMA_OF_SCHEMAS_H_

#include <cstddef>

namespace NPOSValidatorImpl {

// Create-from-text source of the schema of schemas (zero-terminated).
extern const char kSchemaOfSchemas[];

// Characters of kSchemaOfSchemas before its terminating zero.
constexpr std::size_t kSchemaOfSchemasLength = 2175;

// The type of kSchemaOfSchemas that describes a whole schema.
constexpr const char kStructSchemaTypeName[] = "StructSchema";

// The type whose values must name a known type during ValidateSchema.
constexpr const char kTypeNameTypeName[] = "TypeName";

}  // namespace NPOSValidatorImpl

#endif  // QEV_VALIDATOR_SCHEMA_OF_SCHEMAS_H_
