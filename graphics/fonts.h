// Font files added at run time by load_font, removed again at teardown.
// Loading fonts comes with the text renderer; until then none is added.
#pragma once

// Teardown stage "RemoveFont": removes every font file added by load_font.
void RemoveFont();
