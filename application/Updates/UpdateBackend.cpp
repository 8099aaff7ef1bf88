/*
 * Defines the virtual destructor that lets backends be deleted through UpdateBackend.
 */
#include "UpdateBackend.h"

namespace tessik {

UpdateBackend::~UpdateBackend() = default;

} // namespace tessik
