// A library that draws with GL and shows a widget, as a compute library must not: the layer
// check's test expects tools/check_layers.py --symbols to refuse it. Declared here, not
// included, so that it builds without the GL and widget headers (it is never linked).
extern "C" void glClear(unsigned int mask);

class QWidget
{
public:
    void show();
};

void PlantedDrawing(QWidget& widget)
{
    glClear(0x4000);
    widget.show();
}
