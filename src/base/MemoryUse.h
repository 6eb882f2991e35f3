#pragma once

class QObject;

// Keeps glibc's malloc from holding on to freed memory for the rest of the run. Call first
// thing in main(), before any thread starts.
//
// By default glibc raises its mmap threshold to the size of each large block that is freed (up
// to 32 MiB), and its trim threshold to twice that. One upload's 512 KiB transfer buffer, or a
// reply of a few MiB, then leaves blocks of that size to the heaps, where up to twice as much
// stays free but resident in every arena; over a long session the resident size creeps up to
// that and stays there. With the thresholds fixed, large blocks are mapped and returned when
// freed, and a heap gives back its free top past 128 KiB. Elsewhere this does nothing.
void keepFreedMemoryReturned();

// glibc gives back only the free top of a heap: pages freed below a block still in use (a
// thread's arena after a burst of requests, the main heap after an alert or the file picker)
// stay resident. Every 30 s, on `owner`'s thread, whole free pages in every arena go back to
// the system (a millisecond or so for a heap of this app's size). Call once the application
// object exists.
void trimFreedMemoryPeriodically(QObject* owner);
