// The message backlog: the live 40,000-byte buffer that every save carries
// and a load puts back. What the message window writes into it, and its
// replay for the history screen, come with the backlog's own module; until
// then the buffer stays as the last load or reset left it.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr size_t kBacklogBufferSize = 40000;

uint8_t* GetBacklogBuffer();
// Every byte back to zero (each reset of the save point).
void ClearBacklog();
