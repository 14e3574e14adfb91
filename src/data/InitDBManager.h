#pragma once

// Loads the widget configuration, the strings and the formations, in this order.
void InitDBManager();
// Empties and destroys the string, formation and widget-configuration tables, in this order,
// so the next getInstance() of each starts empty.
void DestroyDBManager();
