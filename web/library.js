// JavaScript of the app's own that the C++ calls, linked in beside emscripten's.
mergeInto(LibraryManager.library, {
  // What SDL's browser audio calls from its own JavaScript, which emscripten adds by itself only to
  // the SDL it builds.
  tovik_sdl_needs__deps: ['$autoResumeAudioContext', '$dynCall'],
  tovik_sdl_needs: function() {},
  // A JavaScript string as a new C string the caller frees, the same in every emscripten (the one
  // built in for it changed its name).
  tovik_js_string__deps: ['malloc'],
  tovik_js_string: function(text) {
    var bytes = new TextEncoder().encode(String(text));
    var p = _malloc(bytes.length + 1);
    if (p) {
      HEAPU8.set(bytes, p);
      HEAPU8[p + bytes.length] = 0;
    }
    return p;
  },
});
