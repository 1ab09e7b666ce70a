#include "host/headless/runner.h"
