/* Compiled as C in both trees: the published headers stay usable from C. */
#include "appc_router.h"
#include "appc_verbs.h"
#include "data_transform.h"
#include "transfer_function.h"

typedef char template_record_is_40_bytes[sizeof(TemplateRecord) == 40 ? 1 : -1];
