// STUB: runs the program on a machine. To be replaced by the headless front end.
#pragma once
