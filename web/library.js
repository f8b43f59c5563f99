// What SDL's browser audio calls from its own JavaScript, which emscripten adds by itself only to
// the SDL it builds.
mergeInto(LibraryManager.library, {
  tovik_sdl_needs__deps: ['$autoResumeAudioContext', '$dynCall'],
  tovik_sdl_needs: function() {},
});
