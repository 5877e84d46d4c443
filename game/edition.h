// One source, two editions: KX_LEARN=1 builds the learning edition kxlearn.
#pragma once

#ifndef KX_LEARN
#define KX_LEARN 0
#endif

inline constexpr bool kLearn = KX_LEARN != 0;
