/*
 * Binds the interface's static accessor to the one Config object.
 */
#include "ConfigIF.h"

#include "Config.h"

ConfigIF* ConfigIF::instance() { return Config::instance(); }
