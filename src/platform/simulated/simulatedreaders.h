#pragma once

#include "ds2480adapter.h"
#include "simulatedmemorycards.h"
#include "simulatedserialport.h"

// A simulated memory-card reader and a simulated I-Button adapter on its
// serial port, made before the program that uses them and kept as long.
struct SimulatedReaders
{
    SimulatedMemoryCards cards;
    Ds2480Adapter adapter;
    platform::SimulatedSerialPort serialPort {adapter};
};
