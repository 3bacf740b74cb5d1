// Resource ids shared by the resource script and the code. Plain macros, as
// the resource compiler reads them.

#ifndef QUIRKRANK_WINDOWS_RESOURCE_H_
#define QUIRKRANK_WINDOWS_RESOURCE_H_

// The program's icon: the executable's in Explorer, and every window's.
#define QUIRKRANK_ICON 1

#endif  // QUIRKRANK_WINDOWS_RESOURCE_H_
