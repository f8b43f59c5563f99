#pragma once

struct SDL_Surface;

namespace tovik {

// The app's icon, drawn in code so the window and the installed desktop entry share one picture:
// a sky-blue tile with a sun, a green hill and a white "T". An RGBA surface of size x size pixels
// (the caller frees it), or null when SDL cannot make one.
SDL_Surface* MakeAppIcon(int size);

}  // namespace tovik
