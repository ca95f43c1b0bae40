#pragma once

// Registers the program's pictures. The resource file lives in a static
// library, so it must be pulled in by hand once before the first picture.
void initResources();
