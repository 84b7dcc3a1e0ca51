// The system's own calls for putting a file under a name.
#pragma once

#include "files/file_calls.h"

const FileCalls* system_file_calls();
