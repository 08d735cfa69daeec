// The LW commands that move the map view and feed it: LW_move, LW_mapdata, LW_mupdate, LW_mpt
// and LW_mpclear. Host thread only.
#pragma once

namespace sxpbrowser {

void LwMove(int argc, char** args, int* lens);
void LwMapdata(int argc, char** args, int* lens);
void LwMupdate(int argc, char** args, int* lens);
void LwMpt(int argc, char** args, int* lens);
void LwMpclear(int argc, char** args, int* lens);

}  // namespace sxpbrowser
