/* Added to lld's own layout of pelm (INSERT keeps the rest as it is): the
   start-up and exit stubs and the jump slots of the C library's string
   routines, which every run executes, go in front of the code instead of
   after it, so that they share the first pages with the code that runs
   (see cmake/pelm.order) instead of costing a block of pages of their own
   at the far end. */
SECTIONS {
  .init : { KEEP(*(SORT_NONE(.init))) }
  .fini : { KEEP(*(SORT_NONE(.fini))) }
  .iplt : { *(.iplt) }
} INSERT BEFORE .text;
