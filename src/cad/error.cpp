#include "cad/error.h"
