// What the window library's two files share: the window (window.cpp)
// drives the sound device (audio.cpp). Internal to platform/.
#pragma once

namespace kx::rt::sdl {

void audioStart();  // one line on stderr when sound is off
void audioStop();
void soundDrain();

}  // namespace kx::rt::sdl
