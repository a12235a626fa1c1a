#pragma once
#define VORNE_REPORT_EXPORT __attribute__((visibility("default")))
