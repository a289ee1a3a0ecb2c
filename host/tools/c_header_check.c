/* Compiled as C: the public headers, and the host's own C procedure types,
 * stay usable from C programs. */
#include "qev/qev.h"
#include "qevhost/host_procs.h"
