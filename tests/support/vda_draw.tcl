# A VDA-FS file read by OpenCASCADE's DRAW: its statements parsed here and
# their curves and surfaces built as DRAW's own Bezier curves and surfaces,
# then sampled by DRAW. Set vda_file before sourcing. Each segment's
# coefficients are taken over a span of 0 to 1, as the program writes them.
# Prints, one a line:
#   POINT name x y z
#   CURVE name segment k x y z        11 points a segment, ends included
#   CONS name surface curve segment k x y z   the surface at the curve's (u, v)
#   FACE name surface loops m members n1 ...   and per member
#   MEMBER face loop cons from to
# Statement cards are told from free text by their form alone, so a HEADER
# whose count is wrong hides nothing here.
pload MODELING

proc vda_cards {file} {
  set f [open $file r]
  set text [read $f]
  close $f
  set statements {}
  set current ""
  foreach line [split [string map {"\r" ""} $text] "\n"] {
    set card [string trim [string range $line 0 71]]
    if {$card eq ""} continue
    if {[regexp {^([^ =]+) *= *([A-Za-z]+) *(/(.*))?$} $card -> name keyword - params]} {
      if {$current ne ""} { lappend statements $current }
      set current [list [string toupper $name] [string toupper $keyword] $params]
    } elseif {$current ne "" && [string index [lindex $current 2] end] eq ","} {
      lset current 2 "[lindex $current 2]$card"
    }
  }
  if {$current ne ""} { lappend statements $current }
  return $statements
}

proc vda_fields {params} {
  set out {}
  foreach f [split $params ","] { lappend out [string trim $f] }
  return $out
}

proc binom {n k} {
  set r 1.0
  for {set i 1} {$i <= $k} {incr i} { set r [expr {$r * ($n - $k + $i) / double($i)}] }
  return $r
}

# Power-basis coefficients a0 ... an over [0, 1] as Bezier poles.
proc power_to_bezier {a} {
  set n [expr {[llength $a] - 1}]
  set out {}
  for {set j 0} {$j <= $n} {incr j} {
    set b 0.0
    for {set i 0} {$i <= $j} {incr i} {
      set b [expr {$b + [binom $j $i] / [binom $n $i] * [lindex $a $i]}]
    }
    lappend out $b
  }
  return $out
}

# A polynomial of degree 0 as DRAW takes it: a second, equal pole.
proc at_least_two {poles} {
  if {[llength $poles] == 1} { lappend poles [lindex $poles 0] }
  return $poles
}

# Local names: DRAW guards many global ones.
proc vda_read {file} {
array set surf_patches {}
foreach s [vda_cards $file] {
  lassign $s name keyword params
  set f [vda_fields $params]
  switch -- $keyword {
    POINT {
      puts [format "POINT %s %.17g %.17g %.17g" $name [lindex $f 0] [lindex $f 1] [lindex $f 2]]
    }
    CURVE {
      set n [expr {int([lindex $f 0])}]
      set pos [expr {$n + 2}]
      for {set seg 0} {$seg < $n} {incr seg} {
        set k [expr {int([lindex $f $pos])}]
        set axes {}
        for {set a 0} {$a < 3} {incr a} {
          set from [expr {$pos + 1 + $a * $k}]
          lappend axes [at_least_two [power_to_bezier [lrange $f $from [expr {$from + $k - 1}]]]]
        }
        set poles {}
        foreach x [lindex $axes 0] y [lindex $axes 1] z [lindex $axes 2] { lappend poles $x $y $z }
        eval beziercurve c [expr {[llength $poles] / 3}] $poles
        for {set i 0} {$i <= 10} {incr i} {
          cvalue c [expr {$i / 10.0}] x y z
          puts [format "CURVE %s %d %d %.17g %.17g %.17g" $name $seg $i [dval x] [dval y] [dval z]]
        }
        set pos [expr {$pos + 1 + 3 * $k}]
      }
    }
    SURF {
      set ns [expr {int([lindex $f 0])}]
      set nt [expr {int([lindex $f 1])}]
      set sv [lrange $f 2 [expr {2 + $ns}]]
      set tv [lrange $f [expr {3 + $ns}] [expr {3 + $ns + $nt}]]
      set pos [expr {4 + $ns + $nt}]
      set patches {}
      for {set p 0} {$p < $ns * $nt} {incr p} {
        set ku [expr {int([lindex $f $pos])}]
        set kv [expr {int([lindex $f [expr {$pos + 1}]])}]
        set c [lrange $f [expr {$pos + 2}] [expr {$pos + 1 + 3 * $ku * $kv}]]
        # Per axis, v outer and u fastest: Bezier along u, then along v.
        set net {}
        for {set a 0} {$a < 3} {incr a} {
          set rows {}
          for {set j 0} {$j < $kv} {incr j} {
            set from [expr {$a * $ku * $kv + $j * $ku}]
            lappend rows [at_least_two [power_to_bezier [lrange $c $from [expr {$from + $ku - 1}]]]]
          }
          set nu [llength [lindex $rows 0]]
          set cols {}
          for {set i 0} {$i < $nu} {incr i} {
            set column {}
            foreach r $rows { lappend column [lindex $r $i] }
            lappend cols [at_least_two [power_to_bezier $column]]
          }
          lappend net $cols
        }
        set nv [llength [lindex $net 0 0]]
        set poles {}
        for {set j 0} {$j < $nv} {incr j} {
          for {set i 0} {$i < $nu} {incr i} {
            for {set a 0} {$a < 3} {incr a} { lappend poles [lindex $net $a $i $j] }
          }
        }
        set pname "s_${name}_$p"
        eval beziersurf $pname $nu $nv $poles
        set col [expr {$p % $ns}]
        set row [expr {$p / $ns}]
        lappend patches [list $pname [lindex $sv $col] [lindex $sv [expr {$col + 1}]] \
                             [lindex $tv $row] [lindex $tv [expr {$row + 1}]]]
        set pos [expr {$pos + 2 + 3 * $ku * $kv}]
      }
      set surf_patches($name) $patches
    }
    CONS {
      set surface [lindex $f 0]
      set curve [lindex $f 1]
      set n [expr {int([lindex $f 4])}]
      set pos [expr {$n + 6}]
      for {set seg 0} {$seg < $n} {incr seg} {
        set k [expr {int([lindex $f $pos])}]
        set u [at_least_two [power_to_bezier [lrange $f [expr {$pos + 1}] [expr {$pos + $k}]]]]
        set v [at_least_two [power_to_bezier [lrange $f [expr {$pos + 1 + $k}] [expr {$pos + 2 * $k}]]]]
        set poles {}
        foreach a $u b $v { lappend poles $a $b }
        eval 2dbeziercurve d [llength $u] $poles
        for {set i 0} {$i <= 10} {incr i} {
          2dcvalue d [expr {$i / 10.0}] uu vv
          set uu [dval uu]
          set vv [dval vv]
          # The patch whose parameter rectangle holds (u, v), the last one
          # when none does.
          set hit [lindex $surf_patches($surface) end]
          foreach q $surf_patches($surface) {
            lassign $q pname s0 s1 t0 t1
            if {$uu >= $s0 - 1e-9 && $uu <= $s1 + 1e-9 && $vv >= $t0 - 1e-9 && $vv <= $t1 + 1e-9} {
              set hit $q
              break
            }
          }
          lassign $hit pname s0 s1 t0 t1
          svalue $pname [expr {($uu - $s0) / ($s1 - $s0)}] [expr {($vv - $t0) / ($t1 - $t0)}] x y z
          puts [format "CONS %s %s %s %d %d %.17g %.17g %.17g" $name $surface $curve $seg $i [dval x] [dval y] [dval z]]
        }
        set pos [expr {$pos + 1 + 2 * $k}]
      }
    }
    FACE {
      set m [expr {int([lindex $f 1])}]
      set pos 2
      set counts {}
      set members {}
      for {set l 0} {$l < $m} {incr l} {
        set n [expr {int([lindex $f $pos])}]
        lappend counts $n
        incr pos
        for {set j 0} {$j < $n} {incr j} {
          lappend members [format "MEMBER %s %d %s %s %s" $name $l [lindex $f $pos] \
                               [lindex $f [expr {$pos + 1}]] [lindex $f [expr {$pos + 2}]]]
          incr pos 3
        }
      }
      puts "FACE $name [lindex $f 0] loops $m members $counts"
      foreach line $members { puts $line }
    }
  }
}
}

vda_read $vda_file
