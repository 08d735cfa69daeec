// ElementParams: what the parser collects from one element line
// '#tag[%name](%box[placement],{command}{command},"string",string)' for the kind's create
// function. A local of the parser: emptied before each line, freed after it.
#pragma once

namespace sxpbrowser {

struct ElementParams {
  char name[16];       // with its "%"; empty when the line has none
  int x0, y0, x1, y1;  // the placed rectangle, inclusive corners
  char** commands;     // host heap texts without their braces
  int commandCount;
  char** strings;  // host heap texts without their quotes
  int stringCount;

  void Empty();  // all fields zero
  void AddCommand(const char* text, int length);
  void AddString(const char* text, int length);
  void FreeCommands();
  void FreeStrings();
  void FreeAll();
};

}  // namespace sxpbrowser
