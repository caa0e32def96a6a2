// Random and differential tests repeat many rounds for their statistical
// coverage. The sanitizer build is there to find memory faults on each path,
// and there every process start and fork costs a third of a second or more
// (the runtimes register every global, map their shadow memory and scan all
// data for leaks at exit): such tests run a share of their rounds there, every
// assertion and every variant unchanged, and the release build runs them all.
#pragma once

#ifdef __SANITIZE_ADDRESS__
inline constexpr bool sanitizedBuild = true;
#else
inline constexpr bool sanitizedBuild = false;
#endif

// The rounds a test runs in this build: all of them, or one in
// `sanitizerShare` under the sanitizers.
constexpr int roundsInThisBuild(int rounds, int sanitizerShare) {
    return sanitizedBuild ? rounds / sanitizerShare : rounds;
}
