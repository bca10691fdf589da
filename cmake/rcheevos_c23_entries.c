/* Debian's rcheevos package is compiled against a C library from 2023 or later, whose headers route
   strtol, strtoul and sscanf to their C23 entry points (which differ only in also reading "0b"
   binary numbers). Debian 12's C library predates those entry points; rcheevos reads no binary
   numbers, so the classic functions serve. Linked only where the C library lacks them. */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

long __isoc23_strtol(const char* text, char** end, int base);
unsigned long __isoc23_strtoul(const char* text, char** end, int base);
int __isoc23_sscanf(const char* text, const char* format, ...);

long __isoc23_strtol(const char* text, char** end, int base) { return strtol(text, end, base); }

unsigned long __isoc23_strtoul(const char* text, char** end, int base) { return strtoul(text, end, base); }

int __isoc23_sscanf(const char* text, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int converted = vsscanf(text, format, arguments);
  va_end(arguments);
  return converted;
}
