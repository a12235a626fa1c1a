/*
 * Gives marked symbols default visibility, so code outside the library links.
 */
#pragma once
#if defined(VORNE_CORE_BUILD)
#define VORNE_CORE_EXPORT __attribute__((visibility("default")))
#else
#define VORNE_CORE_EXPORT __attribute__((visibility("default")))
#endif
