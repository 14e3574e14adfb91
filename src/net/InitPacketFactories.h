#pragma once

// Makes and registers the built-in packet factories; the scene manager calls it once at start-up,
// after the data tables are loaded.
void InitPacketFactories();
